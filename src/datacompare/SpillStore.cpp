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
  const quint32 n = quint32(record.size());
  const qsizetype need = qsizetype(sizeof n) + record.size();
  if (qsizetype(p.buffer.size()) + need > p.blockBytes && !p.buffer.empty()) {
    if (!WriteBlock(p, p.buffer.data(), qint64(p.buffer.size()))) return false;
    p.buffer.clear();
  }
  if (p.buffer.capacity() == 0) p.buffer.reserve(size_t(qMax(p.blockBytes, need)));
  p.buffer.append(reinterpret_cast<const char*>(&n), sizeof n);
  p.buffer.append(record.data(), size_t(record.size()));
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
  quint32 n;
  if (qsizetype(m_buffer.size()) - m_at < qsizetype(sizeof n)) return m_store->Fail(QStringLiteral("A temporary file is damaged"), EIO);
  std::memcpy(&n, m_buffer.data() + m_at, sizeof n);
  m_at += sizeof n;
  if (qsizetype(m_buffer.size()) - m_at < qsizetype(n)) return m_store->Fail(QStringLiteral("A temporary file is damaged"), EIO);
  *record = QByteArrayView(m_buffer.data() + m_at, qsizetype(n));
  m_at += n;
  return true;
}

// ---- records ------------------------------------------------------------------------

namespace {

enum SpillTag : quint8 { SNull, SInt, SLong, SDouble, SFalse, STrue, SLatin1, SUtf16, SBytes, SDateTime, SDate, STime, SStream };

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
  const qint64 n = Long();
  out->clear();
  if (!Has(n)) return;  // at least a byte a value
  out->reserve(n);
  for (qint64 i = 0; i < n && m_ok; ++i) out->append(Value());
}

QVariant SpillRecordReader::Value() {
  auto word = [this]() -> quint32 {
    quint32 v = 0;
    if (!Has(sizeof v)) return 0;
    std::memcpy(&v, m_p, sizeof v);
    m_p += sizeof v;
    return v;
  };
  switch (Byte()) {
    case SNull: return QVariant();
    case SInt: return QVariant(int(qint32(word())));
    case SLong: return QVariant(qlonglong(Long()));
    case SDouble: {
      const qint64 bits = Long();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return QVariant(d);
    }
    case SFalse: return QVariant(false);
    case STrue: return QVariant(true);
    case SLatin1: {
      const quint32 n = word();
      if (!Has(n)) return QVariant();
      const QString s = QString::fromLatin1(m_p, qsizetype(n));
      m_p += n;
      return QVariant(s);
    }
    case SUtf16: {
      const quint32 n = word();
      if (!Has(qint64(n) * 2)) return QVariant();
      QString s(qsizetype(n), Qt::Uninitialized);
      std::memcpy(s.data(), m_p, size_t(n) * 2);
      m_p += qint64(n) * 2;
      return QVariant(s);
    }
    case SBytes: {
      const quint32 n = word();
      if (!Has(n)) return QVariant();
      const QByteArray b(m_p, qsizetype(n));
      m_p += n;
      return QVariant(b);
    }
    case SDateTime: return QVariant(QDateTime::fromMSecsSinceEpoch(Long(), Qt::UTC));
    case SDate: return QVariant(QDate::fromJulianDay(Long()));
    case STime: return QVariant(QTime::fromMSecsSinceStartOfDay(int(word())));
    case SStream: {
      const quint32 n = word();
      if (!Has(n)) return QVariant();
      QDataStream in(QByteArray::fromRawData(m_p, qsizetype(n)));
      QVariant v;
      in >> v;
      m_p += n;
      if (in.status() != QDataStream::Ok) m_ok = false;
      return v;
    }
    default: m_ok = false; return QVariant();
  }
}
