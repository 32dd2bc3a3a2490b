#include "datacompare/SpillStore.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

SpillStore::SpillStore(QString folder, qsizetype blockBytes)
    : m_folder(std::move(folder)), m_blockBytes(qMax<qsizetype>(blockBytes, 256)) {}

SpillStore::~SpillStore() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SpillStore::Fail(const QString& what, int error) {
  if (m_error.isEmpty())
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
  return false;
}

bool SpillStore::Open() {
  if (m_fd >= 0) return true;
  const QString folder = m_folder.isEmpty() ? QDir::tempPath() : m_folder;
  const QByteArray path = QFile::encodeName(folder);
#ifdef O_TMPFILE
  // Unnamed from the start: nothing is left behind whatever ends the program.
  m_fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (m_fd < 0) {
    QByteArray name = path + "/qvx_spill_XXXXXX";
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) return Fail(QStringLiteral("Creating a temporary file in %1 failed").arg(folder), errno);
    ::unlink(name.constData());
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

qint32 SpillStore::AddPart() {
  m_parts.emplace_back();
  m_parts.back().blockBytes = m_blockBytes;
  return qint32(m_parts.size() - 1);
}

bool SpillStore::WriteBlock(Part& p, const char* data, qint64 size) {
  if (Failed()) return false;
  if (m_fd < 0 && !Open()) return false;
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(m_end + done));
    if (n < 0 && errno == EINTR) continue;
    // A short write at the end of the disk leaves errno unset: ask again to get the reason.
    if (n <= 0) return Fail(QStringLiteral("Writing a temporary file failed"), n < 0 ? errno : ENOSPC);
    done += n;
  }
  p.blocks.push_back({m_end, size});
  m_end += size;
  return true;
}

bool SpillStore::Append(qint32 part, QByteArrayView record) {
  if (Failed()) return false;
  Part& p = m_parts[size_t(part)];
  // Each record 8-aligned after its length, so that its values can be read in place.
  const quint64 n = quint64(record.size());
  const qsizetype need = qsizetype(sizeof n) + ((record.size() + 7) & ~qsizetype(7));
  if (qsizetype(p.buffer.size()) + need > p.blockBytes && !p.buffer.empty()) {
    if (!WriteBlock(p, p.buffer.data(), qint64(p.buffer.size()))) return false;
    p.buffer.clear();
  }
  if (p.buffer.empty()) p.buffer.reserve(size_t(qMax(p.blockBytes, need)));
  p.buffer.append(reinterpret_cast<const char*>(&n), sizeof n);
  p.buffer.append(record.data(), size_t(record.size()));
  p.buffer.append(size_t(need - qsizetype(sizeof n) - record.size()), '\0');
  ++p.records;
  p.bytes += need;
  return true;
}

bool SpillStore::Close(qint32 part) {
  Part& p = m_parts[size_t(part)];
  const bool ok = p.buffer.empty() || WriteBlock(p, p.buffer.data(), qint64(p.buffer.size()));
  std::string().swap(p.buffer);
  return ok && !Failed();
}

void SpillStore::Release(qint32 part) {
  Part& p = m_parts[size_t(part)];
#if defined(FALLOC_FL_PUNCH_HOLE) && defined(FALLOC_FL_KEEP_SIZE)
  for (const Block& b : p.blocks)
    if (m_fd >= 0) ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(b.at), off_t(b.size));
#endif
  std::vector<Block>().swap(p.blocks);
  std::string().swap(p.buffer);
}

bool SpillStore::ReadBlock(const Block& b, std::string& out) {
  out.resize(size_t(b.size));
  qint64 done = 0;
  while (done < b.size) {
    const ssize_t n = ::pread(m_fd, out.data() + done, size_t(b.size - done), off_t(b.at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(QStringLiteral("Reading a temporary file failed"), n < 0 ? errno : EIO);
    done += n;
  }
  return true;
}

bool SpillStore::Reader::Next(QByteArrayView* record) {
  const Part& p = m_store->m_parts[size_t(m_part)];
  while (m_at >= qsizetype(m_buffer.size())) {
    if (m_block >= p.blocks.size() || m_store->Failed()) return false;
    if (!m_store->ReadBlock(p.blocks[m_block++], m_buffer)) return false;
    m_at = 0;
  }
  quint64 n;
  const qsizetype left = qsizetype(m_buffer.size()) - m_at;
  if (left < qsizetype(sizeof n)) return m_store->Fail(QStringLiteral("A temporary file is damaged"), EIO);
  std::memcpy(&n, m_buffer.data() + m_at, sizeof n);
  const qsizetype padded = (qsizetype(n) + 7) & ~qsizetype(7);
  if (n > quint64(left) || left - qsizetype(sizeof n) < padded)
    return m_store->Fail(QStringLiteral("A temporary file is damaged"), EIO);
  *record = QByteArrayView(m_buffer.data() + m_at + sizeof n, qsizetype(n));
  m_at += qsizetype(sizeof n) + padded;
  return true;
}

// ---- records ------------------------------------------------------------------------

namespace {

enum SpillTag : quint8 {
  SNull = SpillValue::Null, SInt = SpillValue::Int, SLong = SpillValue::Long, SDouble = SpillValue::Double,
  SFalse = SpillValue::False, STrue = SpillValue::True, SLatin1 = SpillValue::Latin1, SUtf16 = SpillValue::Utf16,
  SBytes = SpillValue::Bytes, SDateTime = SpillValue::DateTime, SDate = SpillValue::Date, STime = SpillValue::Time,
  SStream = SpillValue::Streamed
};

}  // namespace

void SpillRecordWriter::PutBits(const QBitArray& bits) {
  PutLong(bits.size());
  for (qsizetype i = 0; i < bits.size(); i += 8) {
    quint8 b = 0;
    for (qsizetype j = 0; j < 8 && i + j < bits.size(); ++j)
      if (bits.testBit(i + j)) b |= quint8(1u << j);
    PutByte(b);
  }
}

void SpillRecordWriter::PutValues(const QList<QVariant>& values) {
  PutLong(values.size());
  for (const QVariant& v : values) PutValue(v);
}

void SpillRecordWriter::PutValue(const QVariant& v) {
  auto word = [this](quint32 n) { m_out.append(reinterpret_cast<const char*>(&n), sizeof n); };
  switch (v.typeId()) {
    case QMetaType::UnknownType: PutByte(SNull); return;
    case QMetaType::Int: {
      PutByte(SInt);
      word(quint32(*static_cast<const int*>(v.constData())));
      return;
    }
    case QMetaType::LongLong:
      PutByte(SLong);
      PutLong(*static_cast<const qlonglong*>(v.constData()));
      return;
    case QMetaType::Double: {
      PutByte(SDouble);
      qint64 bits;
      std::memcpy(&bits, v.constData(), sizeof bits);
      PutLong(bits);
      return;
    }
    case QMetaType::Bool: PutByte(*static_cast<const bool*>(v.constData()) ? STrue : SFalse); return;
    case QMetaType::QString: {
      const QString& s = *static_cast<const QString*>(v.constData());
      if (s.isNull()) break;
      const qsizetype n = s.size();
      const char16_t* u = reinterpret_cast<const char16_t*>(s.utf16());
      char16_t wide = 0;
      for (qsizetype i = 0; i < n; ++i) wide |= u[i];
      // A byte a character while they all lie in Latin-1.
      PutByte(wide < 0x100 ? SLatin1 : SUtf16);
      word(quint32(n));
      if (wide < 0x100) {
        const size_t at = m_out.size();
        m_out.resize(at + size_t(n));
        for (qsizetype i = 0; i < n; ++i) m_out[at + size_t(i)] = char(u[i]);
      } else {
        // Units at an even place of the record, to be read in place.
        if (m_out.size() & 1) m_out.push_back('\0');
        m_out.append(reinterpret_cast<const char*>(u), size_t(n) * 2);
      }
      return;
    }
    case QMetaType::QByteArray: {
      const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
      if (b.isNull()) break;
      PutByte(SBytes);
      word(quint32(b.size()));
      m_out.append(b.constData(), size_t(b.size()));
      return;
    }
    case QMetaType::QDateTime: {
      const QDateTime& t = *static_cast<const QDateTime*>(v.constData());
      if (!t.isValid() || t.timeSpec() != Qt::UTC) break;
      PutByte(SDateTime);
      PutLong(t.toMSecsSinceEpoch());
      return;
    }
    case QMetaType::QDate: {
      const QDate& d = *static_cast<const QDate*>(v.constData());
      if (!d.isValid()) break;
      PutByte(SDate);
      PutLong(d.toJulianDay());
      return;
    }
    case QMetaType::QTime: {
      const QTime& t = *static_cast<const QTime*>(v.constData());
      if (!t.isValid()) break;
      PutByte(STime);
      word(quint32(t.msecsSinceStartOfDay()));
      return;
    }
    default: break;
  }
  QByteArray streamed;
  {
    QDataStream out(&streamed, QIODevice::WriteOnly);
    out << v;
  }
  PutByte(SStream);
  word(quint32(streamed.size()));
  m_out.append(streamed.constData(), size_t(streamed.size()));
}

qint64 SpillRecordReader::Long() {
  qint64 v = 0;
  if (!Has(sizeof v)) return 0;
  std::memcpy(&v, m_p, sizeof v);
  m_p += sizeof v;
  return v;
}

quint8 SpillRecordReader::Byte() {
  if (!Has(1)) return 0;
  return quint8(*m_p++);
}

QBitArray SpillRecordReader::Bits() {
  const qint64 n = Long();
  if (!Has((n + 7) / 8)) return QBitArray();
  QBitArray bits(n);
  for (qint64 i = 0; i < n; ++i)
    if (quint8(m_p[i / 8]) & (1u << (i % 8))) bits.setBit(i);
  m_p += (n + 7) / 8;
  return bits;
}

void SpillRecordReader::Values(QList<QVariant>* out) {
  const qint64 n = ValueCount();
  out->clear();
  if (!Has(n)) return;  // at least a byte a value
  out->reserve(n);
  SpillValue v;
  for (qint64 i = 0; i < n && NextValue(&v); ++i) out->append(VariantOf(v, &m_ok));
}

bool SpillRecordReader::NextValue(SpillValue* v) {
  auto word = [this]() -> quint32 {
    quint32 w = 0;
    if (!Has(sizeof w)) return 0;
    std::memcpy(&w, m_p, sizeof w);
    m_p += sizeof w;
    return w;
  };
  auto bytes = [&](qint64 n) {
    v->size = qsizetype(n);
    if (!Has(n)) return;
    v->data = m_p;
    m_p += n;
  };
  const quint8 kind = Byte();
  if (!m_ok || kind > SStream) return m_ok = false;
  v->kind = SpillValue::Kind(kind);
  v->data = nullptr;
  v->size = 0;
  switch (kind) {
    case SInt: v->i = qint32(word()); break;
    case SLong: case SDateTime: case SDate: v->i = Long(); break;
    case STime: v->i = word(); break;
    case SDouble: {
      const qint64 bits = Long();
      std::memcpy(&v->d, &bits, sizeof bits);
      break;
    }
    case SLatin1: case SBytes: case SStream: bytes(word()); break;
    case SUtf16: {
      const quint32 n = word();
      if ((m_p - m_begin) & 1) ++m_p;
      bytes(qint64(n) * 2);
      v->size = n;
      break;
    }
    default: break;
  }
  return m_ok;
}

QVariant SpillRecordReader::VariantOf(const SpillValue& v, bool* ok) {
  switch (v.kind) {
    case SpillValue::Null: return QVariant();
    case SpillValue::Int: return QVariant(int(v.i));
    case SpillValue::Long: return QVariant(qlonglong(v.i));
    case SpillValue::Double: return QVariant(v.d);
    case SpillValue::False: return QVariant(false);
    case SpillValue::True: return QVariant(true);
    case SpillValue::Latin1: return QVariant(QString::fromLatin1(v.data, v.size));
    case SpillValue::Utf16: return QVariant(QString(reinterpret_cast<const QChar*>(v.data), v.size));
    case SpillValue::Bytes: return QVariant(QByteArray(v.data, v.size));
    case SpillValue::DateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(v.i, Qt::UTC));
    case SpillValue::Date: return QVariant(QDate::fromJulianDay(v.i));
    case SpillValue::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(int(v.i)));
    case SpillValue::Streamed: {
      QDataStream in(QByteArray::fromRawData(v.data, v.size));
      QVariant out;
      in >> out;
      if (in.status() != QDataStream::Ok && ok) *ok = false;
      return out;
    }
  }
  return QVariant();
}
