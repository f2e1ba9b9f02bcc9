// The reason a failed settings write shows: each cause in its own words,
// and a cause without words of its own in the system's.

#include "FileFault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace glossik::test {
namespace {

TEST(FileFaultTest, EachCauseSaysItself)
{
    using Kind = FileFault::Kind;
    struct Case {
        FileFault fault;
        QString text;
    };
    const Case cases[] = {
        {{Kind::System, ENOSPC, "/c/mivo/glossik.ini"},
         "/c/mivo/glossik.ini: ディスクに空きがありません"},
#ifdef EDQUOT // quotas' own error is POSIX's
        {{Kind::System, EDQUOT, "/c/mivo"}, "/c/mivo: ディスクに空きがありません"},
#endif
        {{Kind::System, EROFS, "/c/mivo"}, "/c/mivo: 読み取り専用のファイルシステムです"},
        {{Kind::System, EACCES, "/c/mivo"}, "/c/mivo: 書き込みが許可されていません"},
        {{Kind::System, ENOTDIR, "/c"}, "/c: フォルダーではありません"},
        {{Kind::System, EFBIG, "/c/x"}, "/c/x: ファイルサイズの上限を超えました"},
        {{Kind::System, EIO, "/c/x"}, "/c/x: 入出力エラーが発生しました"},
        {{Kind::NotAFile, 0, "/c/x"}, "/c/x: 通常のファイルではありません"},
        {{Kind::TooLarge, 0, "/c/x"}, "/c/x: ファイルが大きすぎます（1 MiB を超えています）"},
        {{Kind::Busy, 0, "/c/x.lock"}, "/c/x.lock: ほかのウィンドウが設定を書き込み中です"},
        {{Kind::System, ENAMETOOLONG, "/c/x"},
         "/c/x: " + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaultText(c.fault).toStdString(), c.text.toStdString());
}

} // namespace
} // namespace glossik::test
