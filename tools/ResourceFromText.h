// The course cvpack's commands follow to make a device resource (a mesh, a texture) from its text
// description: the text read, each line taken into the description, the resource built on the tool's
// headless device and written as the engine's file through its own serialisation.
#pragma once
#include <string>

#include "object/MetaClassGetter.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"
#include "tools/ToolRenderDevice.h"

// `described` starts as the caller made it (named after the target, say); `addLine` takes one line of
// the text into it or refuses it with the reason (reported with the line's number), `build` makes the
// resource from it or refuses with the reason (reported after the source's name). The resource lives
// and goes while the device does.
template <class Resource, class Described>
int MakeResourceFromText(const std::string& source, const std::string& target, PackToolOutput& output,
                         Described& described,
                         bool (*addLine)(const std::string& line, Described& described, std::string& reason),
                         bool (*build)(const Described& described, Resource& resource, std::string& reason)) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    const ToolRenderDevice device;
    if (!device.IsReady()) {
        output.mErr += "no device to make " + target + " on\n";
        return ePackTool_Failed;
    }
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return addLine(line, described, reason);
        }))
        return ePackTool_Failed;
    Resource resource;
    std::string reason;
    if (!build(described, resource, reason)) {
        output.mErr += source + ": " + reason + "\n";
        return ePackTool_Failed;
    }
    if (!WriteMetaFile(source, target, &resource, GetMetaClassDescription<Resource>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
