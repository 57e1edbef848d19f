// ".prop" files for the preference and folder tests: written into a folder of the test, and read back
// from disk without an engine.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "object/PropertySet.h"

namespace cvtest {

struct PropertySetDeleter {
    void operator()(PropertySet* set) const { delete set; }
};
using PropertySetPtr = std::unique_ptr<PropertySet, PropertySetDeleter>;

// Writes a ".prop" file `name` into `folder` (made when missing) holding what `fill` puts into a new
// set. `parents` names sets (written beside it first) that become the set's parents.
void WritePropFile(const std::string& folder, const std::string& name,
                   const std::function<void(PropertySet&)>& fill,
                   const std::vector<std::string>& parents = {});
// The set a ".prop" file on disk holds; null when it cannot be read.
PropertySetPtr ReadPropFile(const std::string& path);

} // namespace cvtest
