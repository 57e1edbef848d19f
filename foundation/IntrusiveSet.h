// Intrusive ordered sets: red-black trees whose nodes live inside the objects, which they never own.
#pragma once
#include <boost/intrusive/set.hpp>

// Makes T a node of one IntrusiveSet with the same Tag: a compact node (colour kept in the
// parent word) that unlinks itself when the object dies.
template <class Tag>
class IntrusiveSetHook
    : public boost::intrusive::set_base_hook<boost::intrusive::tag<Tag>,
                                             boost::intrusive::link_mode<boost::intrusive::auto_unlink>,
                                             boost::intrusive::optimize_size<true>> {
public:
    // Takes the node out of whatever set holds it; nothing when it is in none.
    void Unlink() { this->unlink(); }
    bool IsLinked() const { return this->is_linked(); }
};

// How an IntrusiveSet finds the key of an element: by default T::GetKey(); specialise for types
// whose key has another name.
template <class T, class Tag> struct IntrusiveSetKeyOf {
    using type = std::remove_cvref_t<decltype(std::declval<const T&>().GetKey())>;
    const type& operator()(const T& element) const { return element.GetKey(); }
};

template <class K, class T, class Tag, class Less = std::less<K>> class IntrusiveSet {
    struct KeyOf {
        using type = K;
        const K& operator()(const T& element) const { return IntrusiveSetKeyOf<T, Tag>()(element); }
    };
    using Tree =
        boost::intrusive::set<T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>,
                              boost::intrusive::constant_time_size<false>,
                              boost::intrusive::key_of_value<KeyOf>, boost::intrusive::compare<Less>>;

public:
    using iterator = typename Tree::iterator;
    using const_iterator = typename Tree::const_iterator;

    IntrusiveSet() = default;
    // Elements belong to their owners: a copied set starts empty.
    IntrusiveSet(const IntrusiveSet&) {}
    IntrusiveSet& operator=(const IntrusiveSet&) { return *this; }
    // Unlinks every node (each keeps nothing of the set) without freeing any.
    ~IntrusiveSet() { mTree.clear(); }

    // False, leaving the element unlinked, when an element with an equal key is present.
    bool Insert(T& element) { return mTree.insert(element).second; }
    T* Find(const K& key) {
        const iterator it = mTree.find(key);
        return it == mTree.end() ? nullptr : &*it;
    }
    const T* Find(const K& key) const {
        const const_iterator it = mTree.find(key);
        return it == mTree.end() ? nullptr : &*it;
    }
    // The first element whose key orders after `key` (which need not be present); null when none does.
    // A walk that resumes from a key survives the removal of the element it stopped at.
    T* FindAfter(const K& key) {
        const iterator it = mTree.upper_bound(key);
        return it == mTree.end() ? nullptr : &*it;
    }
    // The set keeps no count: this walks every node.
    int GetSize() const { return static_cast<int>(mTree.size()); }
    bool IsEmpty() const { return mTree.empty(); }
    // Erases a node from whichever set holds it, found by climbing to the tree's header.
    static void EraseNode(T& element) { static_cast<IntrusiveSetHook<Tag>&>(element).Unlink(); }
    void Clear() { mTree.clear(); }

    iterator begin() { return mTree.begin(); }
    iterator end() { return mTree.end(); }
    const_iterator begin() const { return mTree.begin(); }
    const_iterator end() const { return mTree.end(); }

private:
    Tree mTree;
};
