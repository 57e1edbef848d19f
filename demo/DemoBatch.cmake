# The demo games' files made by the tools, each one a line of a batch list that one tool process runs
# (cvpack batch, cvfx --batch) instead of one process a file. In the sanitizer flavour a tool's start
# and end alone took about 0.3 s of processor time; the three games had 127 cvpack and 44 cvfx runs.
# A line writes its file only when the bytes change, and ninja reads the times of a command's outputs
# again after it (restat), so a changed text form runs the list again but remakes only what follows from
# the files that changed. A file made by the same command and options from the same source under the
# same name is made once, where it is first asked for, and copied to the other games' folders (the copy
# also only when it changes). Included by demo/CMakeLists.txt; cv_demo_batches() at its end adds the
# lists' commands.

# cv_demo_make(<output> <command> <source> [<option>...]): cvpack <command> [<option>...] <source>
# <output>. <source> may be another line's output; lines run in the order they were asked for.
function(cv_demo_make output command source)
    cmake_path(ABSOLUTE_PATH source NORMALIZE)
    string(JOIN " " options ${command} ${ARGN})
    cv_demo_batch_line(cvpack ${output} "${options} \"${source}\" \"${output}\"" ${source})
endfunction()

# cv_demo_effect(<output> <description> <shader>...): cvfx <description> <output>; the effect depends on
# the shaders too.
function(cv_demo_effect output description)
    cmake_path(ABSOLUTE_PATH description NORMALIZE)
    cv_demo_batch_line(cvfx ${output} "\"${description}\" \"${output}\"" ${description} ${ARGN})
endfunction()

# cv_demo_batch_line(<tool> <output> <line> <source>...): the line joins the tool's list, or the output
# becomes a copy of the file an identical line (the same words, the output's name aside) makes already;
# the same line asked for again adds nothing.
function(cv_demo_batch_line tool output line)
    get_filename_component(name ${output} NAME)
    get_filename_component(folder ${output} DIRECTORY)
    string(REPLACE "\"${output}\"" "\"${name}\"" same "${line}")
    string(MD5 key "${tool} ${same}")
    get_property(first DIRECTORY PROPERTY cv_demo_made_${key})
    if(first STREQUAL output)
        return()
    elseif(first)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${first} ${output}
            DEPENDS ${first}
            COMMENT "Copying the demos' ${name} to ${folder}")
        return()
    endif()
    set_property(DIRECTORY PROPERTY cv_demo_made_${key} ${output})
    set_property(DIRECTORY APPEND PROPERTY cv_demo_${tool}_lines "${line}")
    set_property(DIRECTORY APPEND PROPERTY cv_demo_${tool}_outputs ${output})
    set_property(DIRECTORY APPEND PROPERTY cv_demo_${tool}_folders ${folder})
    set_property(DIRECTORY APPEND PROPERTY cv_demo_${tool}_sources ${ARGN})
endfunction()

# cv_demo_batches(): each tool's list written (only when it changes, so that an unchanged list does not
# run again) and the one command that runs it.
function(cv_demo_batches)
    foreach(tool cvpack cvfx)
        get_property(lines DIRECTORY PROPERTY cv_demo_${tool}_lines)
        get_property(outputs DIRECTORY PROPERTY cv_demo_${tool}_outputs)
        get_property(folders DIRECTORY PROPERTY cv_demo_${tool}_folders)
        get_property(sources DIRECTORY PROPERTY cv_demo_${tool}_sources)
        list(REMOVE_DUPLICATES folders)
        list(REMOVE_DUPLICATES sources)
        # A line's source made by an earlier line is no input of the command.
        list(REMOVE_ITEM sources ${outputs})
        list(LENGTH outputs count)
        string(JOIN "\n" text ${lines})
        set(list ${CMAKE_CURRENT_BINARY_DIR}/${tool}-batch.txt)
        file(CONFIGURE OUTPUT ${list} CONTENT "# Generated: the demo games' files made by ${tool}.\n${text}\n" @ONLY)
        if(tool STREQUAL "cvpack")
            set(run cvpack batch ${list})
        else()
            set(run cvfx --batch ${list})
        endif()
        add_custom_command(OUTPUT ${outputs}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
            COMMAND ${run}
            DEPENDS ${tool} ${list} ${sources}
            COMMENT "Making the demo games' ${count} files of ${tool}")
    endforeach()
endfunction()
