// A Huffman code over 64-bit symbols: the frequency table an archive carries, its tree and codes.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "foundation/Symbol.h"

class BitBuffer;
class FileInterface;

// Serialised table (little-endian): i32 n (n <= 0: none), then n times {8-byte symbol, low word first;
// u32 count}. A symbol listed twice gets the sum of its counts.
//
// Codes: a leaf's code length is its depth (the root has depth 0); bit d of its code is set when the
// path from the root turns right at depth d. Codes are sent least significant bit first.
class ArchiveHuffmanCoder {
public:
    // A table of more entries is refused: real tables hold a few hundred symbols, and each entry costs
    // a node and a linear count step.
    static constexpr int32_t kMaxTableEntries = 0x10000;
    // Codes are 32-bit words: a tree deeper than this (possible with skewed counts) is refused.
    static constexpr uint32_t kMaxCodeLength = 32;

    struct Node : ListNode<Node> {
        Symbol mSymbol; // empty for internal nodes
        uint32_t mCount = 0;
        Node* mpLeft = nullptr;
        Node* mpRight = nullptr;
        uint32_t mCodeLength = 0;
        uint32_t mCode = 0;
    };

    ArchiveHuffmanCoder() = default;
    ~ArchiveHuffmanCoder() { Clear(); }
    ArchiveHuffmanCoder(const ArchiveHuffmanCoder&) = delete;
    ArchiveHuffmanCoder& operator=(const ArchiveHuffmanCoder&) = delete;

    // Frees every node: no leaves, no tree.
    void Clear();
    // Adds n to the symbol's count; a new symbol gets a leaf at the end of the leaf list. False when
    // the heap cannot serve or the table is full.
    bool AddCount(const Symbol& symbol, uint32_t n);
    bool AddSymbol(const Symbol& symbol) { return AddCount(symbol, 1); }
    // The leaf of a symbol (with its code), or null.
    const Node* FindLeaf(const Symbol& symbol) const;

    // Replaces the table with the one at the file's position and builds the tree. False (an empty
    // coder) when the table is cut short, too large, or gives codes longer than kMaxCodeLength; the
    // reader of the file that holds it says so, naming that file.
    bool ReadTable(FileInterface* file);
    // The leaf count, then each leaf's symbol and count in leaf order. False on a short write.
    bool WriteTable(FileInterface* file) const;
    // Builds the tree and assigns the codes; false (no tree) when a code would exceed kMaxCodeLength.
    bool Build();

    // One symbol from the bits at the buffer's position, which advances past its code. A one-leaf tree
    // gives its symbol without reading. False (out unchanged) without a tree, or when the bits run out.
    bool Decode(BitBuffer& bits, Symbol& out) const;
    // Writes the symbol's code at the buffer's position. False for a symbol without a leaf.
    bool Encode(BitBuffer& bits, const Symbol& symbol) const;

    int32_t GetLeafCount() const { return mLeaves.GetCount(); }
    const Node* GetRoot() const { return mpRoot; }
    // Leaves in the order their symbols were first added.
    const Node* GetFirstLeaf() const { return mLeaves.GetHead(); }
    static const Node* GetNextLeaf(const Node* leaf) { return LinkedList<Node>::GetNext(leaf); }

private:
    bool AssignCodes(Node* node, uint32_t code, uint32_t depth);
    void DropTree();

    LinkedList<Node> mLeaves;
    LinkedList<Node> mInternal; // in creation order
    Node* mpRoot = nullptr;
};
