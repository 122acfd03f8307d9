#pragma once
// An insertion-ordered map of texts. Small maps (entry attributes, request headers, licence
// properties) are looked up linearly, which is faster than hashing at these sizes.

#include <QString>
#include <utility>
#include <vector>

namespace nuvaro {

class TextMap {
public:
    using Item = std::pair<QString, QString>;
    using const_iterator = std::vector<Item>::const_iterator;

    TextMap() = default;
    TextMap(std::initializer_list<Item> items)
    {
        for (const Item& item : items)
            set(item.first, item.second);
    }

    // Sets a key; an existing key keeps its place and takes the new value.
    void set(const QString& key, const QString& value)
    {
        for (Item& item : items_) {
            // Keys are often shared texts, which makes the first test enough.
            if ((item.first.constData() == key.constData() && item.first.size() == key.size()) || item.first == key) {
                item.second = value;
                return;
            }
        }
        items_.emplace_back(key, value);
    }

    // Copies another map's items, keeping room for `extra` more.
    void assign(const TextMap& other, size_t extra)
    {
        items_.clear();
        items_.reserve(other.items_.size() + extra);
        items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    }

    const QString* find(const QString& key) const
    {
        for (const Item& item : items_)
            if ((item.first.constData() == key.constData() && item.first.size() == key.size()) || item.first == key)
                return &item.second;
        return nullptr;
    }
    const QString* find(QLatin1StringView key) const
    {
        for (const Item& item : items_)
            if (item.first == key)
                return &item.second;
        return nullptr;
    }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QString value(const QString& key, const QString& fallback = QString()) const
    {
        const QString* v = find(key);
        return v ? *v : fallback;
    }

    bool isEmpty() const { return items_.empty(); }
    qsizetype size() const { return qsizetype(items_.size()); }
    void clear() { items_.clear(); }
    void reserve(size_t n) { items_.reserve(n); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const std::vector<Item>& items() const { return items_; }

    friend bool operator==(const TextMap&, const TextMap&) = default;

private:
    std::vector<Item> items_;
};

}  // namespace nuvaro
