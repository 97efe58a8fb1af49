/*
 * Implements a variant value along with its dictionary and list types. Dict and List are handles
 * on shared data: putting one into a Value or taking it out shares the same storage, and
 * deepCopy() makes an independent tree. A handle may also be null; it then reads as empty and gets
 * storage on the first insert or append. Dictionaries keep insertion order and build a hash index
 * only once they are large. Conversions between types are lenient, and comparison comes in two
 * kinds, by content and by identity.
 */
#include "Value.h"

#include "Json.h"

#include <algorithm>
#include <cmath>

namespace detail {
constexpr int kLinearLimit = 24;

int DictData::indexOf(const QString& key) const
{
    const int n = int(entries.size());
    if (n <= kLinearLimit) {
        // Server dictionaries are small: a linear scan beats hashing here.
        for (int i = 0; i < n; ++i) {
            if (entries[size_t(i)].first == key)
                return i;
        }
        return -1;
    }
    // Built on the first lookup past the limit, so even a const lookup can write to the shared
    // data.
    if (!indexed) {
        index.clear();
        index.reserve(n);
        for (int i = 0; i < n; ++i)
            index.insert(entries[size_t(i)].first, i);
        indexed = true;
    }
    return index.value(key, -1);
}

void DictData::append(QString key, Value value)
{
    // Once built, the index must follow every append, because lookups trust it without comparing
    // sizes. The new entry's position is the size before it is added.
    if (indexed)
        index.insert(key, int(entries.size()));
    entries.emplace_back(std::move(key), std::move(value));
}

void DictData::erase(int i)
{
    entries.erase(entries.begin() + i);
    // Every entry behind the erased one moves down by one, which makes the stored positions wrong;
    // the next large lookup builds them again.
    indexed = false;
    index.clear();
}
}

// ---- Dict

Dict::Dict() : d_(std::make_shared<detail::DictData>()) {}

// A dictionary without storage, different from an empty one only in its missing data pointer.
Dict Dict::null() { return Dict(std::shared_ptr<detail::DictData>()); }

Dict::Dict(std::initializer_list<std::pair<QString, Value>> entries) : Dict()
{
    for (const auto& e : entries)
        insert(e.first, e.second);
}

detail::DictData& Dict::data()
{
    if (!d_)
        d_ = std::make_shared<detail::DictData>();
    return *d_;
}

int Dict::size() const { return d_ ? int(d_->entries.size()) : 0; }

bool Dict::contains(const QString& key) const { return d_ && d_->indexOf(key) >= 0; }

// The pointer leads into the entry vector, so it holds only until an entry is added or removed.
const Value* Dict::find(const QString& key) const
{
    if (!d_)
        return nullptr;
    const int i = d_->indexOf(key);
    return i < 0 ? nullptr : &d_->entries[size_t(i)].second;
}

Value Dict::value(const QString& key) const
{
    const Value* v = find(key);
    return v ? *v : Value();
}

Value Dict::operator[](const QString& key) const { return value(key); }

void Dict::insert(const QString& key, const Value& value)
{
    auto& d = data();
    const int i = d.indexOf(key);
    // An existing key keeps its place in the order and only its value changes, so keys stay
    // unique.
    if (i >= 0)
        d.entries[size_t(i)].second = value;
    else
        d.append(key, value);
}

bool Dict::remove(const QString& key)
{
    if (!d_)
        return false;
    const int i = d_->indexOf(key);
    if (i < 0)
        return false;
    d_->erase(i);
    return true;
}

void Dict::clear()
{
    if (!d_)
        return;
    d_->entries.clear();
    d_->indexed = false;
    d_->index.clear();
}

QStringList Dict::keys() const
{
    QStringList out;
    if (!d_)
        return out;
    out.reserve(int(d_->entries.size()));
    for (const auto& e : d_->entries)
        out.append(e.first);
    return out;
}

const std::vector<std::pair<QString, Value>>& Dict::entries() const
{
    static const std::vector<std::pair<QString, Value>> empty;
    return d_ ? d_->entries : empty;
}

void Dict::forEach(const std::function<void(const QString&, const Value&)>& fn) const
{
    if (!d_)
        return;
    // Over a copy: the callback may change this dictionary.
    const auto copy = d_->entries;
    for (const auto& e : copy)
        fn(e.first, e.second);
}

void Dict::addEntries(const Dict& other)
{
    if (other.same(*this))
        return;
    // The other side wins for keys in both, and new keys go to the end: {a:1, b:2} with {b:3, c:4}
    // added gives {a:1, b:3, c:4}.
    for (const auto& e : other.entries())
        insert(e.first, e.second);
}

Dict Dict::deepCopy() const
{
    if (!d_)
        return null();
    Dict out;
    out.d_->entries.reserve(d_->entries.size());
    for (const auto& e : d_->entries)
        out.d_->append(e.first, e.second.deepCopy());
    return out;
}

bool Dict::operator==(const Dict& other) const
{
    if (d_ == other.d_)
        return true;
    if (size() != other.size())
        return false;
    // Order does not matter. With equal sizes and unique keys, finding each of our entries in the
    // other is enough. A null dictionary equals an empty one.
    for (const auto& e : entries()) {
        const Value* o = other.find(e.first);
        if (!o || !(*o == e.second))
            return false;
    }
    return true;
}

// ---- List

List::List() : d_(std::make_shared<detail::ListData>()) {}

List List::null() { return List(std::shared_ptr<detail::ListData>()); }

List::List(std::initializer_list<Value> items) : List() { d_->items.assign(items.begin(), items.end()); }

detail::ListData& List::data()
{
    if (!d_)
        d_ = std::make_shared<detail::ListData>();
    return *d_;
}

int List::size() const { return d_ ? int(d_->items.size()) : 0; }

Value List::at(int index) const
{
    // Any index outside the list, negative ones included, reads as a null value.
    if (!d_ || index < 0 || index >= int(d_->items.size()))
        return Value();
    return d_->items[size_t(index)];
}

Value List::operator[](int index) const { return at(index); }

void List::append(const Value& v) { data().items.push_back(v); }

void List::insert(int index, const Value& v)
{
    auto& items = data().items;
    // An index out of range is moved to the nearest end: with three items, -1 inserts at the front
    // and 99 appends.
    index = std::clamp(index, 0, int(items.size()));
    items.insert(items.begin() + index, v);
}

void List::replace(int index, const Value& v)
{
    if (!d_ || index < 0 || index >= int(d_->items.size()))
        return;
    d_->items[size_t(index)] = v;
}

void List::removeAt(int index)
{
    if (!d_ || index < 0 || index >= int(d_->items.size()))
        return;
    d_->items.erase(d_->items.begin() + index);
}

void List::clear()
{
    if (d_)
        d_->items.clear();
}

void List::reserve(int n) { data().items.reserve(size_t(std::max(0, n))); }

// Searches with same(), so a container matches by its shared storage and not by equal content.
// Returns -1 when nothing matches.
int List::indexOfIdentity(const Value& v) const
{
    for (int i = 0; i < size(); ++i) {
        if (d_->items[size_t(i)].same(v))
            return i;
    }
    return -1;
}

std::vector<Value>& List::items() { return data().items; }

const std::vector<Value>& List::items() const
{
    static const std::vector<Value> empty;
    return d_ ? d_->items : empty;
}

std::vector<Value>::const_iterator List::begin() const { return items().begin(); }
std::vector<Value>::const_iterator List::end() const { return items().end(); }

List List::deepCopy() const
{
    if (!d_)
        return null();
    List out;
    out.d_->items.reserve(d_->items.size());
    for (const auto& v : d_->items)
        out.d_->items.push_back(v.deepCopy());
    return out;
}

bool List::operator==(const List& other) const
{
    if (d_ == other.d_)
        return true;
    // A null list has size 0, so the loop below never touches a missing data pointer.
    if (size() != other.size())
        return false;
    for (int i = 0; i < size(); ++i) {
        if (!(d_->items[size_t(i)] == other.d_->items[size_t(i)]))
            return false;
    }
    return true;
}

// ---- Value

Value::Value(const Dict& d)
{
    // A null dictionary is not stored, which keeps an empty pointer out of the variant; toDict()
    // then gives a null dictionary back.
    if (d.d_)
        v_ = d.d_;
}

Value::Value(const List& l)
{
    if (l.d_)
        v_ = l.d_;
}

Value::Value(const QStringList& strings)
{
    List l;
    l.reserve(int(strings.size()));
    for (const auto& s : strings)
        l.append(s);
    v_ = l.d_;
}

// Moves end over sign, digits, fraction and exponent, then converts just that part. *out is
// written only on success.
static bool parseLeadingNumber(const QString& s, double* out)
{
    // Like scanning a number from the front of a text: "12abc" reads 12.
    const QString t = s.trimmed();
    int end = 0;
    const int n = int(t.size());
    if (end < n && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    bool digits = false;
    while (end < n && t[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (end < n && t[end] == u'.') {
        ++end;
        while (end < n && t[end].isDigit()) {
            ++end;
            digits = true;
        }
    }
    // At least one digit is needed on either side of the point, so "-", "." and "abc" are no
    // numbers, while ".5" is.
    if (!digits)
        return false;
    if (end < n && (t[end] == u'e' || t[end] == u'E')) {
        int e = end + 1;
        if (e < n && (t[e] == u'-' || t[e] == u'+'))
            ++e;
        // The exponent counts only when a digit follows it: "3.5e2x" reads 350, but "1e" and "1e+"
        // read 1.
        if (e < n && t[e].isDigit()) {
            while (e < n && t[e].isDigit())
                ++e;
            end = e;
        }
    }
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    // The conversion can still fail on a well-formed number, for instance when "1e999" overflows.
    if (!ok)
        return false;
    *out = d;
    return true;
}

// The fallback serves nulls and containers only. Text always decides for itself: any word that
// begins with y or t is true, a leading number is true unless it is zero, and everything else is
// false.
bool Value::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_);
    case Type::Int:
        return std::get<int64_t>(v_) != 0;
    case Type::Double:
        return std::get<double>(v_) != 0;
    case Type::String: {
        const QString& s = std::get<QString>(v_);
        const QString t = s.trimmed().toLower();
        if (t == u"true" || t == u"yes" || t.startsWith(u'y') || t.startsWith(u't'))
            return true;
        double d = 0;
        if (parseLeadingNumber(t, &d))
            return d != 0;
        return false;
    }
    default:
        return fallback;
    }
}

int64_t Value::toInt(int64_t fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Int:
        return std::get<int64_t>(v_);
    case Type::Double: {
        const double d = std::get<double>(v_);
        if (!std::isfinite(d))
            return fallback;
        // Casting a double outside the int64_t range is undefined, so values are cut off a little
        // before the limit of about 9.223e18; 9.21e18 already gives INT64_MAX.
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return int64_t(d);
    }
    case Type::String: {
        double d = 0;
        const QString& s = std::get<QString>(v_);
        bool ok = false;
        // Whole numbers are read directly because a double is exact only up to 2^53:
        // "9007199254740993" would lose its last digit on the way.
        const qlonglong whole = s.trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        if (parseLeadingNumber(s, &d))
            return Value(d).toInt(fallback);
        // Text without a number counts as 0, not as the fallback.
        return 0;
    }
    default:
        return fallback;
    }
}

double Value::toDouble(double fallback) const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Int:
        return double(std::get<int64_t>(v_));
    case Type::Double:
        return std::get<double>(v_);
    case Type::String: {
        double d = 0;
        if (parseLeadingNumber(std::get<QString>(v_), &d))
            return d;
        return 0;
    }
    default:
        return fallback;
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::String:
        return std::get<QString>(v_);
    case Type::Bool:
        return std::get<bool>(v_) ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Int:
        return QString::number(std::get<int64_t>(v_));
    case Type::Double:
        return Json::numberText(std::get<double>(v_));
    // Nulls and containers have no plain text and give an empty string; debugText() shows their
    // content.
    default:
        return QString();
    }
}

// The result shares storage with this value, so entries inserted through it show up here too. Any
// other type gives a null dictionary, not an empty one.
Dict Value::toDict() const
{
    if (const auto* p = std::get_if<std::shared_ptr<detail::DictData>>(&v_))
        return Dict(*p);
    return Dict::null();
}

List Value::toList() const
{
    if (const auto* p = std::get_if<std::shared_ptr<detail::ListData>>(&v_))
        return List(*p);
    return List::null();
}

bool Value::operator==(const Value& other) const
{
    // Numbers compare across types, so the integer 2 equals the double 2.0. Two integers are
    // compared as integers, which stays exact where doubles would round.
    if (isNumber() && other.isNumber()) {
        if (isDouble() || other.isDouble())
            return toDouble() == other.toDouble();
        return toInt() == other.toInt();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::String:
        return std::get<QString>(v_) == std::get<QString>(other.v_);
    case Type::Dict:
        return toDict() == other.toDict();
    case Type::List:
        return toList() == other.toList();
    default:
        return false;
    }
}

// The address of the shared storage, equal for all handles on it; nullptr for anything but a
// container.
const void* Value::identity() const
{
    if (const auto* d = std::get_if<std::shared_ptr<detail::DictData>>(&v_))
        return d->get();
    if (const auto* l = std::get_if<std::shared_ptr<detail::ListData>>(&v_))
        return l->get();
    return nullptr;
}

bool Value::same(const Value& other) const
{
    if (isDict() && other.isDict())
        return toDict().same(other.toDict());
    if (isList() && other.isList())
        return toList().same(other.toList());
    // Two containers of one kind were settled above, so a container left here faces a value of
    // another kind.
    if (isDict() || isList() || other.isDict() || other.isList())
        return false;
    // Stricter than ==: the integer 1 and the double 1.0 are equal but not the same.
    return *this == other && type() == other.type();
}

Value Value::deepCopy() const
{
    if (isDict())
        return toDict().deepCopy();
    if (isList())
        return toList().deepCopy();
    // Other types hold no shared container data, so a plain copy is already independent.
    return *this;
}

QString Value::debugText() const { return QString::fromUtf8(Json::write(*this)); }
