#pragma once
// An insertion-ordered map of texts. Small maps (entry attributes, request headers, licence
// properties) are looked up linearly, which is faster than hashing at these sizes; a map that
// grows past a few dozen keys gets a hash index, so a hostile line of many thousand attributes or
// headers costs time in proportion to its length, not to its square.
//
// A map may read through a shared base map (a playlist's header attributes, which every entry
// starts from): it then reads as the base's items, an own value of a base key taking that key's
// value, followed by its own other keys, without a copy of the base.

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace nuvaro {

class TextMap {
public:
    using Item = std::pair<QString, QString>;
    // Maps with more keys than this get a hash index.
    static constexpr size_t indexAfter = 24;

    TextMap() = default;
    TextMap(const TextMap&) = default;
    TextMap& operator=(const TextMap&) = default;
    TextMap(TextMap&& other) noexcept
        : items_(std::move(other.items_)), index_(std::move(other.index_)), base_(std::move(other.base_)),
          shadowed_(std::exchange(other.shadowed_, 0))
    {
    }
    TextMap& operator=(TextMap&& other) noexcept
    {
        if (this != &other) {
            items_ = std::move(other.items_);
            index_ = std::move(other.index_);
            base_ = std::move(other.base_);
            shadowed_ = std::exchange(other.shadowed_, 0);
        }
        return *this;
    }
    TextMap(std::initializer_list<Item> items)
    {
        for (const Item& item : items)
            set(item.first, item.second);
    }

    // Sets a key; an existing key keeps its place and takes the new value.
    void set(QString key, QString value)
    {
        if (QString* own = findOwn(key)) {
            *own = std::move(value);
            return;
        }
        if (base_ && base_->findOwn(key))
            ++shadowed_;
        items_.emplace_back(std::move(key), std::move(value));
        if (!index_.isEmpty())
            index_.insert(items_.back().first, qsizetype(items_.size() - 1));
        else if (items_.size() > indexAfter)
            buildIndex();
    }

    // Empties the map and makes it read through base (nullptr for none). The base must not
    // itself read through another map.
    void setBase(std::shared_ptr<const TextMap> base)
    {
        clear();
        if (base && !base->isEmpty()) {
            Q_ASSERT(!base->base_);
            base_ = std::move(base);
        }
        items_.reserve(8);
    }
    // The shared base this map reads through, or nullptr.
    const std::shared_ptr<const TextMap>& base() const { return base_; }

    const QString* find(const QString& key) const
    {
        if (const QString* own = findOwn(key))
            return own;
        return base_ ? base_->find(key) : nullptr;
    }
    const QString* find(QLatin1StringView key) const
    {
        if (!index_.isEmpty() || (base_ && !base_->index_.isEmpty()))
            return find(QString(key));
        for (const Item& item : items_)
            if (item.first == key)
                return &item.second;
        return base_ ? base_->find(key) : nullptr;
    }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QString value(const QString& key, const QString& fallback = QString()) const
    {
        const QString* v = find(key);
        return v ? *v : fallback;
    }

    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return qsizetype((base_ ? base_->items_.size() : 0) + items_.size() - shadowed_); }
    void clear()
    {
        items_.clear();
        index_.clear();
        base_.reset();
        shadowed_ = 0;
    }
    void reserve(size_t n) { items_.reserve(n); }

    // About how many bytes the map's own items take (not its base's).
    qint64 footprint() const
    {
        qint64 bytes = qint64(items_.capacity() * sizeof(Item));
        for (const Item& item : items_)
            bytes += 2 * (item.first.size() + item.second.size()) + 48;
        if (!index_.isEmpty())
            bytes += qint64(items_.size()) * 48;
        return bytes;
    }

    // Visits the items in order; each is a pair of references to key and value.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const QString&, const QString&>;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;

        const_iterator() = default;
        reference operator*() const
        {
            if (at_ < baseSize()) {
                const Item& item = map_->base_->items_[at_];
                if (map_->shadowed_)
                    if (const QString* own = map_->findOwn(item.first))
                        return {item.first, *own};
                return {item.first, item.second};
            }
            const Item& item = map_->items_[at_ - baseSize()];
            return {item.first, item.second};
        }
        const_iterator& operator++()
        {
            ++at_;
            skipShadowed();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        friend class TextMap;
        const_iterator(const TextMap* map, size_t at) : map_(map), at_(at) { skipShadowed(); }
        size_t baseSize() const { return map_->base_ ? map_->base_->items_.size() : 0; }
        // Own items of base keys were visited in the base's place.
        void skipShadowed()
        {
            if (!map_ || !map_->shadowed_)
                return;
            const size_t end = baseSize() + map_->items_.size();
            while (at_ >= baseSize() && at_ < end && map_->base_->findOwn(map_->items_[at_ - baseSize()].first))
                ++at_;
        }

        const TextMap* map_ = nullptr;
        size_t at_ = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, (base_ ? base_->items_.size() : 0) + items_.size()); }

    friend bool operator==(const TextMap& a, const TextMap& b)
    {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            const auto x = *i;
            const auto y = *j;
            if (x.first != y.first || x.second != y.second)
                return false;
        }
        return true;
    }

private:
    QString* findOwn(const QString& key)
    {
        if (!index_.isEmpty()) {
            const auto it = index_.constFind(key);
            return it == index_.constEnd() ? nullptr : &items_[size_t(*it)].second;
        }
        for (Item& item : items_)
            if (sameKey(item.first, key))
                return &item.second;
        return nullptr;
    }
    const QString* findOwn(const QString& key) const { return const_cast<TextMap*>(this)->findOwn(key); }

    // Keys are often shared texts, which makes the address test enough.
    static bool sameKey(const QString& a, const QString& b)
    {
        return a.size() == b.size()
            && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
    }

    void buildIndex()
    {
        index_.reserve(qsizetype(items_.size() * 2));
        for (size_t i = 0; i < items_.size(); ++i)
            index_.insert(items_[i].first, qsizetype(i));
    }

    std::vector<Item> items_;              // own items, in order of insertion
    QHash<QString, qsizetype> index_;      // key → place in items_, for large maps only
    std::shared_ptr<const TextMap> base_;  // read through, never changed
    size_t shadowed_ = 0;                  // own items whose key the base holds too
};

}  // namespace nuvaro
