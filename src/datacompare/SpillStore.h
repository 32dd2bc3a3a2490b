#pragma once
// Rows that do not fit in memory, kept in one temporary file: records are
// appended to numbered parts and each part reads back in the order written.
// The file has no name (it goes when the store is destroyed, also when the
// program ends abnormally), parts that were read can be given back to the
// disk, and a failed write leaves the store failed with the system's reason.
//
// A part collects its records in a buffer of its own and writes it out as one
// block when full, so many parts can be written at once with few writes; a
// block always holds whole records.
#include <QBitArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <string>
#include <vector>

class SpillStore {
 public:
  // The file goes into folder ("" the system's temporary folder); a part's
  // buffer holds blockBytes.
  explicit SpillStore(QString folder = QString(), qsizetype blockBytes = 64 * 1024);
  ~SpillStore();
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;

  // Creates the file; false (Error()) when it cannot be made.
  bool Open();
  // A new, empty part.
  qint32 AddPart();
  // Appends one record to a part; false once a write failed.
  bool Append(qint32 part, QByteArrayView record);
  // Writes what the part's buffer holds and frees the buffer.
  bool Close(qint32 part);
  qint64 Records(qint32 part) const { return m_parts[size_t(part)].records; }
  qint64 Bytes(qint32 part) const { return m_parts[size_t(part)].bytes; }
  // The part is read no more: its blocks go back to the disk where the file
  // system allows it.
  void Release(qint32 part);
  // Size in blocks for parts added from now on.
  void SetBlockBytes(qsizetype bytes) { m_blockBytes = qMax<qsizetype>(bytes, 256); }
  bool Failed() const { return !m_error.isEmpty(); }
  const QString& Error() const { return m_error; }

  // Reads a closed part's records in order; one block in memory at a time.
  class Reader {
   public:
    Reader(SpillStore& store, qint32 part) : m_store(&store), m_part(part) {}
    // The next record, valid until the next call; false at the end or on a
    // read error (the store's Error()).
    bool Next(QByteArrayView* record);

   private:
    SpillStore* m_store;
    qint32 m_part;
    size_t m_block = 0;
    std::string m_buffer;
    qsizetype m_at = 0;
  };

 private:
  struct Block {
    qint64 at;
    qint64 size;
  };
  struct Part {
    std::string buffer;
    std::vector<Block> blocks;
    qint64 records = 0;
    qint64 bytes = 0;
    qsizetype blockBytes = 0;
  };
  bool WriteBlock(Part& p, const char* data, qint64 size);
  bool Fail(const QString& what, int error);
  bool ReadBlock(const Block& b, std::string& out);

  QString m_folder;
  qsizetype m_blockBytes;
  int m_fd = -1;
  qint64 m_end = 0;
  std::vector<Part> m_parts;
  QString m_error;
};

// Records: a value list and a few plain fields, written and read in the same
// order. Values come back as they were given for the types the back ends
// hand over (NULL, bool, 32/64-bit integers, double, text, binary, UTC
// date-time, date, time); other values pass through QDataStream.
class SpillRecordWriter {
 public:
  void Begin() { m_out.clear(); }
  void PutLong(qint64 v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void PutByte(quint8 v) { m_out.push_back(char(v)); }
  void PutBits(const QBitArray& bits);
  void PutValues(const QList<QVariant>& values);
  QByteArrayView Record() const { return QByteArrayView(m_out.data(), qsizetype(m_out.size())); }

 private:
  void PutValue(const QVariant& v);
  std::string m_out;
};

// One value as it lies in a record, without a copy.
struct SpillValue {
  enum Kind : quint8 { Null, Int, Long, Double, False, True, Latin1, Utf16, Bytes, DateTime, Date, Time, Streamed };
  Kind kind = Null;
  qint64 i = 0;  // Int, Long; DateTime ms since 1970 (UTC); Date its julian day; Time ms of the day
  double d = 0;
  const char* data = nullptr;  // Latin1, Bytes, Streamed: the bytes; Utf16: the 16-bit units (aligned)
  qsizetype size = 0;          // bytes; for Utf16 units
};

class SpillRecordReader {
 public:
  // record: as SpillStore::Reader gives it (aligned to 8 bytes).
  explicit SpillRecordReader(QByteArrayView record)
      : m_begin(record.data()), m_p(record.data()), m_end(record.data() + record.size()) {}
  qint64 Long();
  quint8 Byte();
  QBitArray Bits();
  void Values(QList<QVariant>* out);
  // The values one at a time: their count, then each.
  qint64 ValueCount() { return Long(); }
  bool NextValue(SpillValue* v);
  // *ok false when a streamed value cannot be read.
  static QVariant VariantOf(const SpillValue& v, bool* ok = nullptr);
  // False when the record ended early or held an unknown tag.
  bool Ok() const { return m_ok; }

 private:
  bool Has(qint64 n) {
    if (n < 0 || m_end - m_p < n) m_ok = false;
    return m_ok;
  }
  const char* m_begin;
  const char* m_p;
  const char* m_end;
  bool m_ok = true;
};
