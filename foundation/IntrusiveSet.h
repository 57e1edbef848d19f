// Intrusive ordered sets: red-black trees whose nodes live inside the objects, which they never own.
#pragma once
#include <boost/intrusive/set.hpp>

// Makes T a node of one IntrusiveSet (or IntrusiveMultiSet) with the same Tag: a compact node (colour
// kept in the parent word) that unlinks itself when the object dies.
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

namespace intrusive_set_detail {

template <class K, class T, class Tag> struct KeyOf {
    using type = K;
    const K& operator()(const T& element) const { return IntrusiveSetKeyOf<T, Tag>()(element); }
};

// The tree of unique keys (boost::intrusive::set) or of equal keys side by side (multiset).
template <template <class, class...> class Tree, class K, class T, class Tag, class Less>
using TreeOf =
    Tree<T, boost::intrusive::base_hook<IntrusiveSetHook<Tag>>, boost::intrusive::constant_time_size<false>,
         boost::intrusive::key_of_value<KeyOf<K, T, Tag>>, boost::intrusive::compare<Less>>;

// What both kinds of set share: lookups, walks and unlinking.
template <class Tree, class K, class T, class Tag> class TreeBase {
public:
    using iterator = typename Tree::iterator;
    using const_iterator = typename Tree::const_iterator;

    TreeBase() = default;
    // Elements belong to their owners: a copied set starts empty.
    TreeBase(const TreeBase&) {}
    TreeBase& operator=(const TreeBase&) { return *this; }
    // Unlinks every node (each keeps nothing of the set) without freeing any.
    ~TreeBase() { mTree.clear(); }

    // With equal keys present, any one of them.
    T* Find(const K& key) { return At(mTree.find(key)); }
    const T* Find(const K& key) const {
        const const_iterator it = mTree.find(key);
        return it == mTree.end() ? nullptr : &*it;
    }
    // The first element whose key does not order before `key`; null when none.
    T* LowerBound(const K& key) { return At(mTree.lower_bound(key)); }
    // The first element whose key orders after `key` (which need not be present); null when none does.
    // A walk that resumes from a key survives the removal of the element it stopped at.
    T* FindAfter(const K& key) { return At(mTree.upper_bound(key)); }
    // The element that follows one of this set in key order (equal keys in their order); null after the
    // last.
    T* Next(T& element) {
        iterator it = mTree.iterator_to(element);
        return At(++it);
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

protected:
    T* At(iterator it) { return it == mTree.end() ? nullptr : &*it; }
    Tree mTree;
};

} // namespace intrusive_set_detail

// One element per key.
template <class K, class T, class Tag, class Less = std::less<K>>
class IntrusiveSet : public intrusive_set_detail::TreeBase<
                         intrusive_set_detail::TreeOf<boost::intrusive::set, K, T, Tag, Less>, K, T, Tag> {
public:
    // False, leaving the element unlinked, when an element with an equal key is present.
    bool Insert(T& element) { return this->mTree.insert(element).second; }
};

// Several elements may share a key; they keep the order of their insertion.
template <class K, class T, class Tag, class Less = std::less<K>>
class IntrusiveMultiSet
    : public intrusive_set_detail::TreeBase<
          intrusive_set_detail::TreeOf<boost::intrusive::multiset, K, T, Tag, Less>, K, T, Tag> {
public:
    // After every element with an equal key, so LowerBound finds the oldest of them.
    void Insert(T& element) { this->mTree.insert(element); }
};
