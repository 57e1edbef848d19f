// The text render object's property keys: their binding to the object's setters, and the text module's
// default set with every key and its default.
#pragma once

class PropertySet;
class RenderObject_Text;

// Binds one callback per text key to its setter on `props`, in the keys' fixed order; a callback that
// cannot be had binds nothing for its key. A key whose value has another type than its setter takes is
// passed over.
void BindTextKeys(RenderObject_Text& text, PropertySet& props);
