// Value: the dynamic value of server replies, menu items and stored state.
//
// Dict and List are reference types: copying a Dict copies the handle, both
// handles see the same entries. Use deepCopy() where a real copy is meant.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class Value;
class Dict;
class List;

namespace detail {
struct DictData;
struct ListData;
}

// Insertion-ordered string-keyed map held by reference.
class Dict {
public:
    Dict();                       // a new, empty dictionary
    static Dict null();           // a handle to nothing (isNull() is true)
    Dict(std::initializer_list<std::pair<QString, Value>> entries);

    bool isNull() const { return !d_; }
    explicit operator bool() const { return bool(d_); }

    int size() const;
    bool isEmpty() const { return size() == 0; }
    bool contains(const QString& key) const;
    // The stored value, or a null Value when absent.
    Value value(const QString& key) const;
    Value operator[](const QString& key) const;
    const Value* find(const QString& key) const;
    void insert(const QString& key, const Value& value);
    bool remove(const QString& key);
    void clear();

    QStringList keys() const;
    // Entries in insertion order.
    const std::vector<std::pair<QString, Value>>& entries() const;
    void forEach(const std::function<void(const QString&, const Value&)>& fn) const;

    // Adds every entry of other, replacing entries with the same key.
    void addEntries(const Dict& other);

    Dict deepCopy() const;
    bool same(const Dict& other) const { return d_ == other.d_; }
    const void* identity() const { return d_.get(); }
    bool operator==(const Dict& other) const;  // deep equality
    bool operator!=(const Dict& other) const { return !(*this == other); }

private:
    explicit Dict(std::shared_ptr<detail::DictData> d) : d_(std::move(d)) {}
    detail::DictData& data();
    std::shared_ptr<detail::DictData> d_;
    friend class Value;
};

// Array of values held by reference.
class List {
public:
    List();
    static List null();
    List(std::initializer_list<Value> items);

    bool isNull() const { return !d_; }
    explicit operator bool() const { return bool(d_); }

    int size() const;
    bool isEmpty() const { return size() == 0; }
    Value at(int index) const;  // a null Value out of range
    Value operator[](int index) const;
    void append(const Value& v);
    void insert(int index, const Value& v);
    void replace(int index, const Value& v);
    void removeAt(int index);
    void clear();
    void reserve(int n);
    int indexOfIdentity(const Value& v) const;  // by reference for Dict/List, by equality otherwise

    std::vector<Value>& items();
    const std::vector<Value>& items() const;
    std::vector<Value>::const_iterator begin() const;
    std::vector<Value>::const_iterator end() const;

    List deepCopy() const;
    bool same(const List& other) const { return d_ == other.d_; }
    const void* identity() const { return d_.get(); }
    bool operator==(const List& other) const;
    bool operator!=(const List& other) const { return !(*this == other); }

private:
    explicit List(std::shared_ptr<detail::ListData> d) : d_(std::move(d)) {}
    detail::ListData& data();
    std::shared_ptr<detail::ListData> d_;
    friend class Value;
};

class Value {
public:
    enum class Type { Null, Bool, Int, Double, String, Dict, List };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(int64_t(i)) {}
    Value(unsigned int i) : v_(int64_t(i)) {}
    Value(long i) : v_(int64_t(i)) {}
    Value(long long i) : v_(int64_t(i)) {}
    Value(unsigned long i) : v_(int64_t(i)) {}
    Value(unsigned long long i) : v_(int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(const QString& s) : v_(s) {}
    Value(QString&& s) : v_(std::move(s)) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const Dict& d);
    Value(const List& l);
    Value(const QStringList& strings);

    Type type() const { return Type(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isDict() const { return type() == Type::Dict; }
    bool isList() const { return type() == Type::List; }

    // Typed reads; a value of another type gives the fallback.
    bool toBool(bool fallback = false) const;       // numbers: non-zero; strings: "1", "true", "yes" or a non-zero number
    int64_t toInt(int64_t fallback = 0) const;      // numbers truncate; strings parse a leading number
    double toDouble(double fallback = 0) const;
    QString toString() const;                       // strings as they are; numbers in their text form; booleans "1"/"0"; else empty
    Dict toDict() const;                            // Dict::null() unless a dictionary
    List toList() const;                            // List::null() unless a list

    // The exact stored string, or nullptr. Not on a temporary: the pointer would dangle.
    const QString* stringPtr() const& { return std::get_if<QString>(&v_); }
    const QString* stringPtr() const&& = delete;

    bool operator==(const Value& other) const;  // deep; 1 == 1.0, true == 1
    bool operator!=(const Value& other) const { return !(*this == other); }
    // Same referenced object for Dict and List, equality for scalars.
    bool same(const Value& other) const;
    // The referenced dictionary or list (as Dict::identity() and List::identity()); none for scalars.
    const void* identity() const;

    Value deepCopy() const;

    // Short text for logs (compact JSON).
    QString debugText() const;

private:
    std::variant<std::monostate, bool, int64_t, double, QString, std::shared_ptr<detail::DictData>,
                 std::shared_ptr<detail::ListData>>
        v_;
};

namespace detail {
struct DictData {
    std::vector<std::pair<QString, Value>> entries;
    // Built on demand for large dictionaries (string tables), dropped on removal.
    mutable QHash<QString, int> index;
    mutable bool indexed = false;
    int indexOf(const QString& key) const;
    void append(QString key, Value value);
    void erase(int i);
};
struct ListData {
    std::vector<Value> items;
};
}
