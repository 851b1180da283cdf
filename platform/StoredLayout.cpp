/*
 * Copies the meta-object properties of a QObject tree to and from a JSON object. A QObject-pointer
 * property becomes a nested JSON object, handled by recursing into the sub-object, and a dotted
 * path to each key is built only for error messages. Components implementing IStoredComponent also
 * take part through a filer: DefineProperties feeds a reading filer that collects callbacks, or a
 * writing filer that inserts values. While such a component is being read, its loading flag is
 * set, and Loaded is called at the end. Every refusal is raised as an Exception naming the path.
 */
#include "platform/StoredLayout.h"

#include <QJsonArray>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaProperty>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/SysUtils.h"

// Reading goes in two steps: every key of the JSON object is first resolved and its value
// converted (so an unknown key or a wrongly typed value is refused before anything is
// assigned), then the values are assigned in the order the class declares its properties,
// the way a component writes them. Values declared through DefineProperties come last.
//
// Writing stores the properties declared by our own classes; the properties that Qt's own
// base classes (QObject, QWidget…) declare are accepted when read but never written.

namespace vexa {

namespace {

// Builds the dotted path used in messages; prefix "Font" and name "Size" give "Font.Size", and an
// empty prefix gives the bare name.
QString Path(const QString& prefix, const QString& name) {
  return prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
}

// Declared noreturn so that callers, such as the end of EnumValue, need no return after it.
[[noreturn]] void Invalid(const QString& path, const QString& expected) {
  throw Exception(Format("Invalid value for property %s: %s expected", {path, expected}));
}

// Collects what DefineProperties declares, for reading.
class TReaderFiler : public TFiler {
public:
  void DefineProperty(const QString& name, const std::function<void(const QJsonValue&)>& read,
                      const std::function<QJsonValue()>& /*write*/, bool /*hasData*/) override {
    // Only the read callback is kept, keyed by name. A second definition of the same name replaces
    // the first.
    if (read) Readers[name] = read;
  }
  bool IsReading() const override { return true; }
  std::map<QString, std::function<void(const QJsonValue&)>> Readers;
};

// Stores what DefineProperties declares, for writing.
class TWriterFiler : public TFiler {
public:
  explicit TWriterFiler(QJsonObject& out) : Out(out) {}
  void DefineProperty(const QString& name, const std::function<void(const QJsonValue&)>& /*read*/,
                      const std::function<QJsonValue()>& write, bool hasData) override {
    // A defined value is written only when it reports data and has a writer. insert replaces any
    // key of the same name already written from a meta-property, since this runs after the
    // property loop.
    if (hasData && write) Out.insert(name, write());
  }
  bool IsReading() const override { return false; }
  QJsonObject& Out;
};

bool IsQtClass(const QMetaObject* mo) {
  const char* name = mo->className();
  // A class name of 'Q' followed by an upper-case letter counts as Qt's: "QWidget" qualifies,
  // while a name starting with 'T' or a namespace does not.
  return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

// The class that declares property `index` of mo.
const QMetaObject* DeclaringClass(const QMetaObject* mo, int index) {
  while (mo && index < mo->propertyOffset()) mo = mo->superClass();
  return mo;
}

// Such a property is not assigned itself; the object it points to is read into or written out
// instead.
bool IsObjectProperty(const QMetaProperty& p) { return p.metaType().flags().testFlag(QMetaType::PointerToQObject); }

// The value must be a JSON number that is whole and lies within lo..hi, compared as doubles. For
// example, 3.5 is refused, and 300 for a uchar is refused with "an integer from 0 to 255".
long long ToInteger(const QJsonValue& v, const QString& path, long long lo, long long hi) {
  if (!v.isDouble()) Invalid(path, QStringLiteral("an integer"));
  const double d = v.toDouble();
  if (std::floor(d) != d || d < static_cast<double>(lo) || d > static_cast<double>(hi))
    Invalid(path, Format("an integer from %s to %s", {QString::number(lo), QString::number(hi)}));
  return static_cast<long long>(d);
}

int EnumValue(const QMetaEnum& e, const QJsonValue& v, const QString& path) {
  // A name is looked up among the keys. For flags, keysToValue also accepts several names joined
  // with '|'.
  if (v.isString()) {
    bool ok = false;
    const QByteArray key = v.toString().toUtf8();
    const int value = e.isFlag() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key.constData(), &ok);
    if (!ok) throw Exception(Format("Invalid value %s for property %s", {v.toString(), path}));
    return value;
  }
  // For flags, an array of names is ORed together; an empty array gives 0, and any unknown name
  // raises.
  if (e.isFlag() && v.isArray()) {
    int value = 0;
    for (const QJsonValue& item : v.toArray()) {
      if (!item.isString()) Invalid(path, QStringLiteral("a list of names"));
      bool ok = false;
      const int bit = e.keyToValue(item.toString().toUtf8().constData(), &ok);
      if (!ok) throw Exception(Format("Invalid value %s for property %s", {item.toString(), path}));
      value |= bit;
    }
    return value;
  }
  // A number must equal a declared value of a plain enum. For flags, it may use only bits of the
  // declared values: with values 1, 2 and 4, the number 5 is accepted and 8 is refused.
  if (v.isDouble()) {
    const long long n = ToInteger(v, path, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const int value = static_cast<int>(n);
    bool known = e.valueToKey(value) != nullptr;
    if (e.isFlag()) {
      int all = 0;
      for (int i = 0; i < e.keyCount(); ++i) all |= e.value(i);
      known = (value & ~all) == 0;
    }
    if (!known) throw Exception(Format("Invalid value %d for property %s", {n, path}));
    return value;
  }
  Invalid(path, e.isFlag() ? QStringLiteral("a list of names") : QStringLiteral("a name or a number"));
}

// Converts a stored value to a QVariant of the property's type, or raises.
QVariant ToVariant(const QMetaProperty& p, const QJsonValue& v, const QString& path) {
  if (p.isEnumType()) {
    // The int from EnumValue is converted to the property's own enum type before assignment.
    QVariant out(EnumValue(p.enumerator(), v, path));
    if (!out.convert(p.metaType())) Invalid(path, QStringLiteral("a name or a number"));
    return out;
  }
  const QMetaType type = p.metaType();
  switch (type.id()) {
    case QMetaType::Bool:
      if (!v.isBool()) Invalid(path, QStringLiteral("true or false"));
      return QVariant(v.toBool());
    case QMetaType::Int:
      return QVariant(
          static_cast<int>(ToInteger(v, path, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    case QMetaType::UInt: return QVariant(static_cast<uint>(ToInteger(v, path, 0, std::numeric_limits<uint>::max())));
    // Every integer type is range-checked for its own width before the cast, so a cast never
    // wraps.
    case QMetaType::Short:
      return QVariant::fromValue(
          static_cast<short>(ToInteger(v, path, std::numeric_limits<short>::min(), std::numeric_limits<short>::max())));
    case QMetaType::UShort:
      return QVariant::fromValue(static_cast<ushort>(ToInteger(v, path, 0, std::numeric_limits<ushort>::max())));
    case QMetaType::UChar: return QVariant::fromValue(static_cast<uchar>(ToInteger(v, path, 0, 255)));
    case QMetaType::Char:
    case QMetaType::SChar: return QVariant::fromValue(static_cast<signed char>(ToInteger(v, path, -128, 127)));
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      // Integers beyond 2^53 do not survive a JSON number; keep to what does.
      const long long lim = 9007199254740992LL;
      QVariant out(static_cast<qlonglong>(
          ToInteger(v, path, type.id() == QMetaType::ULong || type.id() == QMetaType::ULongLong ? 0 : -lim, lim)));
      // The value already lies within ±2^53, so converting to the exact 64-bit or long type keeps
      // it.
      out.convert(type);
      return out;
    }
    case QMetaType::Double:
    case QMetaType::Float:
      if (!v.isDouble()) Invalid(path, QStringLiteral("a number"));
      // A float property receives the double narrowed to float.
      return type.id() == QMetaType::Float ? QVariant(static_cast<float>(v.toDouble())) : QVariant(v.toDouble());
    case QMetaType::QString:
      if (!v.isString()) Invalid(path, QStringLiteral("a string"));
      return QVariant(v.toString());
    case QMetaType::QChar:
      // Exactly one UTF-16 unit is required, so a character needing a surrogate pair is refused.
      if (!v.isString() || v.toString().size() != 1) Invalid(path, QStringLiteral("a single character"));
      return QVariant(v.toString().at(0));
    case QMetaType::QStringList: {
      if (!v.isArray()) Invalid(path, QStringLiteral("a list of strings"));
      QStringList list;
      for (const QJsonValue& item : v.toArray()) {
        if (!item.isString()) Invalid(path, QStringLiteral("a list of strings"));
        list << item.toString();
      }
      return QVariant(list);
    }
    default: {
      QVariant out = v.toVariant();
      // Any other type goes through QJsonValue::toVariant and QVariant::convert. A JSON null is
      // refused even where conversion would succeed, and the message names the type.
      if (v.isNull() || v.isUndefined() || !out.convert(type)) Invalid(path, QString::fromLatin1(type.name()));
      return out;
    }
  }
}

QJsonValue ToJson(const QMetaProperty& p, const QVariant& value, const QString& path) {
  if (p.isEnumType()) {
    const QMetaEnum e = p.enumerator();
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok) throw Exception(Format("Property %s cannot be stored", {path}));
    // Flags are written as the names of the non-zero keys whose bits are all set, so reading them
    // back ORs the same names. Zero gives an empty array, and bits that no key covers are not
    // written.
    if (e.isFlag()) {
      QJsonArray names;
      for (int i = 0; i < e.keyCount(); ++i) {
        const int bit = e.value(i);
        if (bit != 0 && (n & bit) == bit) names.append(QString::fromLatin1(e.key(i)));
      }
      return names;
    }
    if (const char* key = e.valueToKey(n)) return QString::fromLatin1(key);
    // An enum value that has no key is written as its number, which EnumValue accepts back only if
    // it is declared.
    return n;
  }
  // A char is written as a one-character string and a string list as an array of strings, the
  // forms ToVariant expects.
  switch (value.metaType().id()) {
    case QMetaType::QChar: return QString(value.toChar());
    case QMetaType::QStringList: return QJsonArray::fromStringList(value.toStringList());
    default: break;
  }
  const QJsonValue out = QJsonValue::fromVariant(value);
  // A type with no JSON form raises, while a variant that is itself null is stored as null.
  if (out.isNull() && !value.isNull()) throw Exception(Format("Property %s cannot be stored", {path}));
  return out;
}

void ReadInto(QObject* obj, const QJsonObject& json, const QString& prefix);

// Sets the loading flag while a component is being read; clears it again on any exit.
class TLoadingScope {
public:
  explicit TLoadingScope(IStoredComponent* c) : FComponent(c) {
    if (FComponent) FComponent->SetLoading(true);
  }
  ~TLoadingScope() {
    if (FComponent) FComponent->SetLoading(false);
  }
  TLoadingScope(const TLoadingScope&) = delete;
  TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
  IStoredComponent* FComponent;
};

// Holds one key between checking and assigning. Key is kept for messages and for finding the
// defined reader.
struct TPending {
  int Index = -1;      // property index, or -1 for a defined value
  QVariant Value;      // converted value of a plain property
  QJsonObject Nested;  // value of a sub-object property
  QString Key;
};

void ReadInto(QObject* obj, const QJsonObject& json, const QString& prefix) {
  // A nested object property can point at nothing only here, through the recursion; its prefix
  // names the property.
  if (!obj) throw Exception(Format("Cannot read stored layout %s into a missing object", {prefix}));
  IStoredComponent* component = dynamic_cast<IStoredComponent*>(obj);
  // An object that is not an IStoredComponent gets no loading flag, no defined values and no call
  // to Loaded.
  TLoadingScope loading(component);

  TReaderFiler filer;
  // The readers are collected before the keys are examined, so a defined name wins over a
  // meta-property of the same name (the check at 608).
  if (component) component->DefineProperties(filer);

  const QMetaObject* mo = obj->metaObject();
  std::vector<TPending> props;
  std::vector<TPending> defined;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const QString key = it.key();
    const QString path = Path(prefix, key);
    if (filer.Readers.count(key)) {
      TPending d;
      d.Key = key;
      defined.push_back(d);
      continue;
    }
    // indexOfProperty finds inherited properties too and matches the exact name, case included.
    const int index = mo->indexOfProperty(key.toUtf8().constData());
    if (index < 0) throw Exception(Format("Property %s does not exist", {path}));
    const QMetaProperty p = mo->property(index);
    TPending pending;
    pending.Index = index;
    pending.Key = key;
    // An object property needs no setter because its sub-object is read into in place. Its keys
    // are checked only in the second step, after the properties ordered before it have been
    // assigned.
    if (IsObjectProperty(p)) {
      if (!it.value().isObject()) Invalid(path, QStringLiteral("an object"));
      pending.Nested = it.value().toObject();
    } else {
      if (!p.isWritable()) throw Exception(Format("Property %s is read-only", {path}));
      pending.Value = ToVariant(p, it.value(), path);
    }
    props.push_back(std::move(pending));
  }

  // Property index order is declaration order with base-class properties first. For example, keys
  // "Width" (index 12) and "Left" (index 9) are assigned Left, then Width.
  std::sort(props.begin(), props.end(), [](const TPending& a, const TPending& b) { return a.Index < b.Index; });
  for (const TPending& pending : props) {
    const QMetaProperty p = mo->property(pending.Index);
    const QString path = Path(prefix, pending.Key);
    if (IsObjectProperty(p)) {
      // The sub-object is the one the property currently returns, and a null pointer raises.
      QObject* sub = p.read(obj).value<QObject*>();
      if (!sub) throw Exception(Format("Property %s has no object to read into", {path}));
      ReadInto(sub, pending.Nested, path);
    } else if (!p.write(obj, pending.Value)) {
      throw Exception(Format("Property %s cannot be assigned", {path}));
    }
  }
  // Defined values run after every property, in key iteration order, each taking its value from
  // json.
  for (const TPending& d : defined) filer.Readers[d.Key](json.value(d.Key));

  if (component) {
    // Loading is cleared before Loaded runs, so Loaded sees the component no longer loading. The
    // scope's destructor then calls SetLoading(false) a second time on return.
    component->SetLoading(false);
    component->Loaded();
  }
}

QJsonObject WriteFrom(const QObject* obj, const QString& prefix) {
  QJsonObject out;
  const QMetaObject* mo = obj->metaObject();
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    // Properties declared by Qt classes, unreadable ones and those marked not stored are all
    // skipped; inherited properties of our own classes are written.
    if (IsQtClass(DeclaringClass(mo, i)) || !p.isReadable() || !p.isStored()) continue;
    const QString name = QString::fromLatin1(p.name());
    const QString path = Path(prefix, name);
    const QVariant value = p.read(obj);
    if (IsObjectProperty(p)) {
      // A null sub-object leaves its key out entirely, rather than writing null.
      if (const QObject* sub = value.value<QObject*>()) out.insert(name, WriteFrom(sub, path));
      continue;
    }
    out.insert(name, ToJson(p, value, path));
  }
  // dynamic_cast cannot add back a removed const for a non-const target type, hence the
  // const_cast.
  if (auto* component = dynamic_cast<IStoredComponent*>(const_cast<QObject*>(obj))) {
    TWriterFiler filer(out);
    component->DefineProperties(filer);
  }
  return out;
}

}  // namespace

// The empty prefix makes top-level paths bare names; a null object raises inside ReadInto.
void ReadStoredLayout(QObject* obj, const QJsonObject& json) { ReadInto(obj, json, QString()); }

QJsonObject WriteStoredLayout(const QObject* obj) {
  // WriteFrom dereferences obj without a check, so a null object is refused here; nested null
  // sub-objects are skipped in WriteFrom itself.
  if (!obj) throw Exception(QStringLiteral("Cannot write the stored layout of a missing object"));
  return WriteFrom(obj, QString());
}

}  // namespace vexa
