// Writing a stand-in's stored form.
#include "anim/values/StoredFormValue.h"

#include "object/MetaOperation.h"
#include "object/MetaStream.h"

// Refuses a context without a stream or with one that is reading; otherwise the subclass's
// WriteForm decides between success and failure.
int StoredFormValue::Serialize(AnimationSerializeContext& context, int) {
    MetaStream* const stream = context.mpStream;
    if (!stream || !stream->IsWrite())
        return eMetaOp_Fail;
    return WriteForm(*stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}
