#include "FileFault.h"

#include <cerrno>
#include <cstring>

namespace glossik {

namespace {

QString Reason(const FileFault& fault)
{
    switch (fault.kind) {
    case FileFault::Kind::NotAFile:
        return QStringLiteral("通常のファイルではありません");
    case FileFault::Kind::TooLarge:
        return QStringLiteral("ファイルが大きすぎます（1 MiB を超えています）");
    case FileFault::Kind::Busy:
        return QStringLiteral("ほかのウィンドウが設定を書き込み中です");
    case FileFault::Kind::System:
        break;
    }
    switch (fault.error) {
    case ENOSPC:
#ifdef EDQUOT // no quotas on Windows
    case EDQUOT:
#endif
        return QStringLiteral("ディスクに空きがありません");
    case EFBIG:
        return QStringLiteral("ファイルサイズの上限を超えました");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込みが許可されていません");
    case ENOTDIR:
        return QStringLiteral("フォルダーではありません");
    case EIO:
        return QStringLiteral("入出力エラーが発生しました");
    default:
        return QString::fromLocal8Bit(std::strerror(fault.error));
    }
}

} // namespace

QString FaultText(const FileFault& fault)
{
    return fault.path + QStringLiteral(": ") + Reason(fault);
}

} // namespace glossik
