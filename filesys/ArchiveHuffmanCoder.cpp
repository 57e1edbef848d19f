// A Huffman code over 64-bit symbols: table reading and writing, tree building, decoding and encoding.
#include "filesys/ArchiveHuffmanCoder.h"

#include <algorithm>
#include <new>
#include <set>
#include <vector>

#include "filesys/FileInterface.h"
#include "foundation/BitBuffer.h"
#include "foundation/ByteOrder.h"

namespace {

// Turns symbol counts into a prefix code and uses it to read and write symbols in a bit buffer.
// Counts arrive through AddCount or ReadTable and sit in a list of leaves; Build joins these under
// internal nodes, and AssignCodes gives each leaf its code. Equal counts are ordered by their
// place in the leaf list, so reader and writer need the same leaf order to get the same codes.
// Counts changed through AddCount reach the tree at the next Build, while ReadTable builds for
// itself.
constexpr uint32_t kEntryBytes = 12; // 8-byte symbol, u32 count

using Node = ArchiveHuffmanCoder::Node;

// Smaller counts first (unsigned); a multiset keeps equal counts in insertion order.
struct CountLess {
    bool operator()(const Node* a, const Node* b) const { return a->mCount < b->mCount; }
};

} // namespace

// Leaves are in the other list and survive. With a single symbol the root is itself a leaf, so it
// is cleared here, not freed.
void ArchiveHuffmanCoder::DropTree() {
    mInternal.DeleteAll();
    mpRoot = nullptr;
}

void ArchiveHuffmanCoder::Clear() {
    DropTree();
    mLeaves.DeleteAll();
}

bool ArchiveHuffmanCoder::AddCount(const Symbol& symbol, uint32_t n) {
    for (Node* leaf = mLeaves.GetHead(); leaf; leaf = LinkedList<Node>::GetNext(leaf)) {
        if (leaf->mSymbol == symbol) {
            leaf->mCount += n; // 32-bit, wrapping, as the table's counts are
            return true;
        }
    }
    // The limit concerns new symbols; one that has a leaf can still gain counts when the table is
    // full.
    if (mLeaves.GetCount() >= kMaxTableEntries)
        return false;
    Node* const leaf = new (std::nothrow) Node;
    if (!leaf)
        return false;
    leaf->mSymbol = symbol;
    leaf->mCount = n;
    mLeaves.PushTail(leaf);
    return true;
}

const ArchiveHuffmanCoder::Node* ArchiveHuffmanCoder::FindLeaf(const Symbol& symbol) const {
    for (const Node* leaf = mLeaves.GetHead(); leaf; leaf = LinkedList<Node>::GetNext(leaf))
        if (leaf->mSymbol == symbol)
            return leaf;
    return nullptr;
}

bool ArchiveHuffmanCoder::ReadTable(FileInterface* file) {
    Clear();
    if (!file)
        return false;
    uint8_t word[4];
    if (file->Read(word, 4) != 4)
        return false;
    const int32_t n = static_cast<int32_t>(LoadLE32(word));
    if (n <= 0)
        return true;
    const int64_t left = int64_t(file->GetSize()) - file->GetPosition();
    // Tested before the buffer is allocated, so a wrong count cannot ask for a huge one. The
    // largest table is 65536 x 12 = 786432 bytes, which fits the int32_t read size.
    if (n > kMaxTableEntries || int64_t(n) * kEntryBytes > left)
        return false;
    std::vector<uint8_t> bytes(size_t(n) * kEntryBytes);
    if (file->Read(bytes.data(), static_cast<int32_t>(bytes.size())) != static_cast<int32_t>(bytes.size()))
        return false;
    // Repeated symbols add up; leaves keep the order of first appearance. Sorting finds the repeats
    // without a linear search per entry.
    struct Entry {
        uint64_t mSymbol;
        uint32_t mCount;
        uint32_t mIndex;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (uint32_t i = 0; i < uint32_t(n); ++i) {
        const uint8_t* const p = bytes.data() + size_t(i) * kEntryBytes;
        entries[i] = {uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32, LoadLE32(p + 8), i};
    }
    // Stable, so the first of equal symbols has the lowest mIndex and the merge keeps it. Entries
    // A:2, B:5, A:3 give leaves A:5, then B:5; swapping them would change how the tie is broken,
    // and so the codes.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.mSymbol < b.mSymbol; });
    std::vector<Entry> merged;
    for (const Entry& e : entries) {
        if (!merged.empty() && merged.back().mSymbol == e.mSymbol)
            merged.back().mCount += e.mCount;
        else
            merged.push_back(e);
    }
    std::sort(merged.begin(), merged.end(),
              [](const Entry& a, const Entry& b) { return a.mIndex < b.mIndex; });
    for (const Entry& e : merged) {
        Node* const leaf = new (std::nothrow) Node;
        if (!leaf) {
            Clear();
            return false;
        }
        leaf->mSymbol = Symbol(e.mSymbol);
        leaf->mCount = e.mCount;
        mLeaves.PushTail(leaf);
    }
    if (!Build()) {
        Clear();
        return false;
    }
    return true;
}

bool ArchiveHuffmanCoder::WriteTable(FileInterface* file) const {
    if (!file)
        return false;
    uint8_t word[4];
    StoreLE32(word, static_cast<uint32_t>(mLeaves.GetCount()));
    if (file->Write(word, 4) != 4)
        return false;
    for (const Node* leaf = mLeaves.GetHead(); leaf; leaf = LinkedList<Node>::GetNext(leaf)) {
        uint8_t entry[kEntryBytes];
        StoreLE64(entry, leaf->mSymbol.GetCRC());
        StoreLE32(entry + 8, leaf->mCount);
        if (file->Write(entry, kEntryBytes) != int32_t(kEntryBytes))
            return false;
    }
    return true;
}

bool ArchiveHuffmanCoder::Build() {
    DropTree();
    std::multiset<Node*, CountLess> queue;
    for (Node* leaf = mLeaves.GetHead(); leaf; leaf = LinkedList<Node>::GetNext(leaf))
        queue.insert(leaf);
    // Each pass replaces the two smallest nodes with one parent. For a:1, b:1, c:2 the parent of a
    // and b (2) queues after c (2), so c goes left with code 0, length 1, while a and b get codes
    // 1 and 3, length 2.
    while (queue.size() > 1) {
        Node* const first = *queue.begin();
        queue.erase(queue.begin());
        Node* const second = *queue.begin();
        queue.erase(queue.begin());
        Node* const parent = new (std::nothrow) Node;
        if (!parent) {
            DropTree();
            return false;
        }
        parent->mpLeft = first;
        parent->mpRight = second;
        // Set before the insert, since the queue sorts by it. The sum wraps at 32 bits, and a
        // wrapped parent queues by its wrapped value.
        parent->mCount = first->mCount + second->mCount;
        queue.insert(parent);
        mInternal.PushTail(parent);
    }
    if (queue.empty())
        return true;
    mpRoot = *queue.begin();
    if (!AssignCodes(mpRoot, 0, 0)) {
        DropTree();
        return false;
    }
    return true;
}

bool ArchiveHuffmanCoder::AssignCodes(Node* node, uint32_t code, uint32_t depth) {
    while (node->mpLeft || node->mpRight) {
        // Bounds the recursion and keeps the shift below within 0 to 31. A leaf at depth 32 is
        // still accepted, since the loop ends before this test.
        if (depth >= kMaxCodeLength)
            return false;
        if (node->mpLeft && !AssignCodes(node->mpLeft, code, depth + 1))
            return false;
        if (!node->mpRight)
            return true;
        code |= 1u << depth;
        node = node->mpRight;
        ++depth;
    }
    node->mCodeLength = depth;
    node->mCode = code;
    return true;
}

bool ArchiveHuffmanCoder::Decode(BitBuffer& bits, Symbol& out) const {
    const Node* node = mpRoot;
    if (!node)
        return false;
    // Build gives each internal node two children, so testing the left one is enough to tell a
    // leaf. A one-leaf tree consumes no bits, so callers must count symbols instead of waiting for
    // the data to end.
    while (node->mpLeft) {
        if (bits.GetPosition() >= bits.GetSize())
            return false;
        node = bits.ReadBits(1) ? node->mpRight : node->mpLeft;
        if (!node)
            return false;
    }
    out = node->mSymbol;
    return true;
}

bool ArchiveHuffmanCoder::Encode(BitBuffer& bits, const Symbol& symbol) const {
    const Node* const leaf = FindLeaf(symbol);
    if (!leaf || !mpRoot)
        return false;
    // Bit d holds the turn at depth d and the lowest bit goes first, so code 1 of length 2 reaches
    // Decode as right, then left.
    bits.WriteBits(leaf->mCode, leaf->mCodeLength);
    return !bits.HasOverrun();
}
