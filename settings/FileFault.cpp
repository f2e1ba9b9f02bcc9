/*
 * Builds the line a user reads about a failed settings file: the path, then a translated reason.
 * The reason is chosen by the fault's kind first, and by its errno only for System.
 */
#include "FileFault.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace glossik {

namespace {

QString Reason(const FileFault& fault)
{
    switch (fault.kind) {
    case FileFault::Kind::NotAFile:
        return QCoreApplication::translate("FileFault", "通常のファイルではありません");
    case FileFault::Kind::TooLarge:
        return QCoreApplication::translate("FileFault",
                                           "ファイルが大きすぎます（1 MiB を超えています）");
    case FileFault::Kind::Busy:
        return QCoreApplication::translate("FileFault", "ほかのウィンドウが設定を書き込み中です");
    // Only this kind goes on to the errno below; the others have returned, so their error value is
    // never read.
    case FileFault::Kind::System:
        break;
    }
    switch (fault.error) {
    case ENOSPC:
#ifdef EDQUOT // no quotas on Windows
    case EDQUOT:
#endif
        return QCoreApplication::translate("FileFault", "ディスクに空きがありません");
    case EFBIG:
        return QCoreApplication::translate("FileFault", "ファイルサイズの上限を超えました");
    case EROFS:
        return QCoreApplication::translate("FileFault", "読み取り専用のファイルシステムです");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("FileFault", "書き込みが許可されていません");
    case ENOTDIR:
        return QCoreApplication::translate("FileFault", "フォルダーではありません");
    case EIO:
        return QCoreApplication::translate("FileFault", "入出力エラーが発生しました");
    default:
        // An errno without wording of its own gets the C library's text, which skips translate().
        return QString::fromLocal8Bit(std::strerror(fault.error));
    }
}

} // namespace

QString FaultText(const FileFault& fault)
{
    // Joined with +, not arg(), so a path holding "%1" stays as it is.
    return fault.path + QStringLiteral(": ") + Reason(fault);
}

} // namespace glossik
