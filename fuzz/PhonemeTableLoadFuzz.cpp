// Fuzz target: a ".ptable" file read into a phoneme table, in any of the stream forms.
#include "anim/behave/PhonemeTable.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

#include <memory>

// Whatever the bytes, the read ends cleanly and a failed read leaves the table as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.ptable", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read)) {
        PhonemeTable table;
        table.mName = "kept";
        const bool read = PerformMetaSerialize(s, &table, GetMetaClassDescription<PhonemeTable>());
        if (!read && (table.mName != "kept" || table.mAnimations.size() != 12))
            FuzzFail("a failed read changed the phoneme table");
        if (read) {
            Set<Symbol> valid;
            table.CollectValidPhonemes(valid);
            for (const auto& entry : table.mAnimations)
                table.GetEntryName(entry.first);
        }
    }
    s.Close();
    return 0;
}

// Tables our own writer makes, in each stream form: a new one and one whose entries name resources.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        for (int kind = 0; kind < 2; ++kind) {
            PhonemeTable table;
            table.mName = "seed.ptable";
            if (kind == 1) {
                table.mAnimations[Symbol("AA")].mAnimation.SetName(String("mouth_aa.anm"));
                table.mAnimations[Symbol("MM")].mAnimation.SetName(String("mouth_mm.chore"));
                table.mAnimations[Symbol("EE")].mRelativePriority = 3;
            }
            std::vector<uint8_t> bytes;
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.ptable", &bytes),
                            MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
            s.SetWriteEnciphered((form & 2) != 0);
            PerformMetaSerialize(s, &table, GetMetaClassDescription<PhonemeTable>());
            if (!s.Close())
                FuzzFail("the writer cannot make a seed phoneme table");
            out.push_back(std::move(bytes));
        }
    }
}
