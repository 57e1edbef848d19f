# The legacy demo: a third game, which runs the harbour's conversations through the legacy dialog system
# (it has no "dialog_system_info.prop"), under build/<flavour>/demo_legacy/ (the folder to give cvengine
# --game). Everything lies loose in its pack folder: its boot script enciphered, its scene and general
# preferences, and, made from the harbour's own text forms, the language database, the settings and module
# sets its scene and start-up read, the legacy dialogs intro.dlg and lamplighter.dlg with their chores and
# lines, the hero's lip sync, the lettering, the lamplighter's voice and the effects. Included by
# demo/CMakeLists.txt.
set(legacy_demo_src ${CMAKE_CURRENT_LIST_DIR})
set(legacy_demo_out ${CMAKE_BINARY_DIR}/demo_legacy/Pack/default)
set(legacy_demo_harbour ${CMAKE_CURRENT_LIST_DIR}/../Pack/default)
set(legacy_demo_resources ${CMAKE_CURRENT_LIST_DIR}/../Resources)
set(legacy_demo_sounds ${CMAKE_CURRENT_LIST_DIR}/../Sounds)
set(legacy_demo_effects ${CMAKE_CURRENT_LIST_DIR}/../Effects)

cv_demo_make(${legacy_demo_out}/_boot.lenc encipher ${legacy_demo_src}/_boot.lua)
set(legacy_demo_files ${legacy_demo_out}/_boot.lenc)

# <made file>:<cvpack command>:<text form>, each made loose in the pack folder.
set(legacy_demo_made
    legacy.scene:scene:${legacy_demo_src}/legacy.scene.txt
    english.langdb:langdb:${legacy_demo_harbour}/english.langdb.txt
    prefs_general.prop:prop:${legacy_demo_src}/prefs_general.prop.txt)
foreach(name prefs_platform.prop rendering_system.prop prefs_gamewindow.prop prefs_agentmap.prop
             prefs_lipsync2.prop module_scene.prop module_camera.prop module_light.prop module_text.prop
             module_lipsync.prop)
    list(APPEND legacy_demo_made ${name}:prop:${legacy_demo_harbour}/${name}.txt)
endforeach()
list(APPEND legacy_demo_made demo.amap:amap:${legacy_demo_harbour}/demo.amap.txt)
foreach(resource intro.dlg:dlg lamplighter.dlg:dlg hello.chore:chore hero_hello.langres:langres
                 lamp_greet.chore:chore lamp_light.chore:chore lamp_bye.chore:chore
                 lamp_greet.langres:langres lamp_offer.langres:langres lamp_thanks.langres:langres
                 lamp_bye.langres:langres lamp_farewell.langres:langres
                 hero.ptable:ptable hero_lips.anm:anm mouth_open.anm:anm mouth_round.anm:anm mouth_rest.anm:anm
                 sign.font:font)
    string(REPLACE ":" ";" resource ${resource})
    list(GET resource 0 name)
    list(GET resource 1 command)
    list(APPEND legacy_demo_made ${name}:${command}:${legacy_demo_resources}/${name}.txt)
endforeach()
foreach(made ${legacy_demo_made})
    string(REPLACE ":" ";" made ${made})
    list(GET made 0 name)
    list(GET made 1 command)
    list(GET made 2 text)
    cv_demo_make(${legacy_demo_out}/${name} ${command} ${text})
    list(APPEND legacy_demo_files ${legacy_demo_out}/${name})
endforeach()

# The lamplighter's voice, made as a WAV, then compressed by the speech codec with its packets enciphered.
cv_demo_make(${CMAKE_CURRENT_BINARY_DIR}/voices/lamplighter_1.wav wav ${legacy_demo_sounds}/lamplighter_1.wav.txt)
cv_demo_make(${legacy_demo_out}/lamplighter_1.vox vox ${CMAKE_CURRENT_BINARY_DIR}/voices/lamplighter_1.wav --encipher)
list(APPEND legacy_demo_files ${legacy_demo_out}/lamplighter_1.vox)

# The effects the texts draw with, built by cvfx under the names the engine asks for.
file(GLOB legacy_demo_effect_descriptions CONFIGURE_DEPENDS ${legacy_demo_effects}/*.fxd)
file(GLOB legacy_demo_effect_shaders CONFIGURE_DEPENDS ${legacy_demo_effects}/*.vsh ${legacy_demo_effects}/*.psh)
foreach(description ${legacy_demo_effect_descriptions})
    get_filename_component(effect ${description} NAME_WE)
    cv_demo_effect(${legacy_demo_out}/${effect}.c3fxb ${description} ${legacy_demo_effect_shaders})
    list(APPEND legacy_demo_files ${legacy_demo_out}/${effect}.c3fxb)
endforeach()

add_custom_target(cv_demo_legacy ALL DEPENDS ${legacy_demo_files})
