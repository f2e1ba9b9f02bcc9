<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AddTermDialog</name>
    <message>
        <source>用語を追加</source>
        <translation>Add a Term</translation>
    </message>
    <message>
        <source>原語(&amp;S)</source>
        <translation>&amp;Source:</translation>
    </message>
    <message>
        <source>原語</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>訳語(&amp;T)</source>
        <translation>&amp;Target:</translation>
    </message>
    <message>
        <source>訳語</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>コメント(&amp;C)</source>
        <translation>&amp;Comment:</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>CloseGuard</name>
    <message>
        <source>

設定を保存せずに終了しますか？</source>
        <translation>

Quit without saving the settings?</translation>
    </message>
</context>
<context>
    <name>ErrorDisplay</name>
    <message>
        <source>メモリが足りません。</source>
        <translation>Out of memory.</translation>
    </message>
</context>
<context>
    <name>FileFault</name>
    <message>
        <source>通常のファイルではありません</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（1 MiB を超えています）</source>
        <translation>the file is too large (more than 1 MiB)</translation>
    </message>
    <message>
        <source>ほかのウィンドウが設定を書き込み中です</source>
        <translation>another window is writing the settings</translation>
    </message>
    <message>
        <source>ディスクに空きがありません</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>ファイルサイズの上限を超えました</source>
        <translation>the file size limit was exceeded</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>書き込みが許可されていません</source>
        <translation>writing is not permitted</translation>
    </message>
    <message>
        <source>フォルダーではありません</source>
        <translation>not a folder</translation>
    </message>
    <message>
        <source>入出力エラーが発生しました</source>
        <translation>input/output error</translation>
    </message>
</context>
<context>
    <name>FormLook</name>
    <message>
        <source>検索文字列を入力して下さい。</source>
        <translation>Enter a text to search for.</translation>
    </message>
    <message>
        <source>件検索されました。</source>
        <translation> found.</translation>
    </message>
    <message>
        <source>検索中… %1件</source>
        <translation>Searching… %1 found</translation>
    </message>
    <message>
        <source>検索中…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>「%1」で検索しました。</source>
        <translation>Searched for “%1”.</translation>
    </message>
    <message>
        <source>用語ファイルがありません。フォルダのボタンで選んで下さい。</source>
        <translation>No glossary file. Choose one with the folder button.</translation>
    </message>
    <message>
        <source>見つかりませんでした。&#x3000;別条件で検索して下さい。</source>
        <translation>Nothing found. Try another search.</translation>
    </message>
    <message>
        <source>（活用形「%1」で検索）</source>
        <translation> (found as its base form “%1”)</translation>
    </message>
    <message>
        <source>（活用形は使えません: %1）</source>
        <translation> (base forms off: %1)</translation>
    </message>
    <message>
        <source>使用する用語ファイルがありません。用語ファイルの一覧（Ctrl+L）で選んで下さい。</source>
        <translation>No glossary is in use. Choose one in the glossary list (Ctrl+L).</translation>
    </message>
</context>
<context>
    <name>LookUp</name>
    <message>
        <source>選択された文字列がありません。</source>
        <translation>No text is selected.</translation>
    </message>
    <message>
        <source>クリップボードに文字列がありません。</source>
        <translation>The clipboard holds no text.</translation>
    </message>
    <message>
        <source>検索文字列が空です。</source>
        <translation>The search text is empty.</translation>
    </message>
</context>
<context>
    <name>OpenDialog</name>
    <message>
        <source>ﾃｷｽﾄﾌｧｲﾙ(*.txt) (*.txt)</source>
        <translation>Text files(*.txt) (*.txt)</translation>
    </message>
    <message>
        <source>すべてのﾌｧｲﾙ(*.*) (*)</source>
        <translation>All files(*.*) (*)</translation>
    </message>
    <message>
        <source>用語集(*.txt;*.tsv;*.tab;*.utf8;*.utx;*.csv;*.tbx) (*.txt *.tsv *.tab *.utf8 *.utx *.csv *.tbx)</source>
        <translation>Glossaries(*.txt;*.tsv;*.tab;*.utf8;*.utx;*.csv;*.tbx) (*.txt *.tsv *.tab *.utf8 *.utx *.csv *.tbx)</translation>
    </message>
</context>
<context>
    <name>RegIniFile</name>
    <message>
        <source>&apos;%1&apos; のデータ型が不正です</source>
        <translation>&apos;%1&apos; has the wrong data type</translation>
    </message>
    <message>
        <source>キー %1 の作成に失敗しました</source>
        <translation>could not create the key %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の設定に失敗しました</source>
        <translation>could not set &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; の読み込みに失敗しました</source>
        <translation>could not read &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>用語検索</source>
        <translation>Glossary Search</translation>
    </message>
</context>
<context>
    <name>glossik::ui::GlossaryListDialog</name>
    <message>
        <source>タブ区切り</source>
        <translation>Tab-separated</translation>
    </message>
    <message>
        <source>用語ファイル</source>
        <translation>Glossary</translation>
    </message>
    <message>
        <source>見つかりません</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>開けません（%1）</source>
        <translation>Cannot open (%1)</translation>
    </message>
    <message>
        <source>読み込めません（%1）</source>
        <translation>Cannot read (%1)</translation>
    </message>
    <message>
        <source>使用する用語ファイル</source>
        <translation>Glossaries in Use</translation>
    </message>
    <message>
        <source>用語ファイルの一覧</source>
        <translation>Glossary list</translation>
    </message>
    <message>
        <source>形式</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>文字コード</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>件数</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>言語</source>
        <translation>Languages</translation>
    </message>
    <message>
        <source>選んだ用語ファイル</source>
        <translation>Selected glossary</translation>
    </message>
    <message>
        <source>上へ(&amp;U)</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message>
        <source>下へ(&amp;N)</source>
        <translation>Move Dow&amp;n</translation>
    </message>
    <message>
        <source>追加(&amp;A)…</source>
        <translation>&amp;Add…</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>先に検索します（Alt+↑）</source>
        <translation>Searched earlier (Alt+Up)</translation>
    </message>
    <message>
        <source>後に検索します（Alt+↓）</source>
        <translation>Searched later (Alt+Down)</translation>
    </message>
    <message>
        <source>用語ファイルを開いて加えます（Insert）</source>
        <translation>Open glossaries and add them (Insert)</translation>
    </message>
    <message>
        <source>一覧から外します（Delete）</source>
        <translation>Take it off the list (Delete)</translation>
    </message>
    <message>
        <source>自分の用語集（用語を追加した先）</source>
        <translation>My glossary (where added terms go)</translation>
    </message>
    <message>
        <source>改行を含む名前の用語ファイルは使えません：
</source>
        <translation>A glossary whose name holds a line break cannot be used:
</translation>
    </message>
</context>
<context>
    <name>glossik::ui::TFZel</name>
    <message>
        <source>用語検索</source>
        <translation>Glossary Search</translation>
    </message>
    <message>
        <source>前</source>
        <translation>P</translation>
    </message>
    <message>
        <source>正規検索に変更</source>
        <translation>Change to normal search</translation>
    </message>
    <message>
        <source>検索モード：前方検索</source>
        <translation>Search mode: prefix search</translation>
    </message>
    <message>
        <source>正</source>
        <translation>N</translation>
    </message>
    <message>
        <source>前方検索に変更</source>
        <translation>Change to prefix search</translation>
    </message>
    <message>
        <source>検索モード：正規検索</source>
        <translation>Search mode: normal search</translation>
    </message>
    <message>
        <source>用語ファイル「%1」を開けませんでした。</source>
        <translation>Could not open the glossary file “%1”.</translation>
    </message>
    <message>
        <source>用語ファイル「%1」を読み込めませんでした（%2）。</source>
        <translation>Could not read the glossary file “%1” (%2).</translation>
    </message>
    <message>
        <source>用語を追加できませんでした。
</source>
        <translation>Could not add the term.
</translation>
    </message>
    <message>
        <source>&#x3000;｜&#x3000;</source>
        <translation>  |  </translation>
    </message>
    <message>
        <source>検索履歴を保存できませんでした。
</source>
        <translation>Could not save the search history.
</translation>
    </message>
    <message>
        <source>検索文字列</source>
        <translation>Search text</translation>
    </message>
    <message>
        <source>用語ファイルを開く</source>
        <translation>Open a glossary file</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>検索結果</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>詳細</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>原語</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>訳語</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>用語ファイルを開きます。</source>
        <translation>Opens a glossary file.</translation>
    </message>
    <message>
        <source>検索する</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>検索(&amp;S)</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>再検索(&amp;R)</source>
        <translation>Search &amp;Again</translation>
    </message>
    <message>
        <source>逐次検索(&amp;I)</source>
        <translation>&amp;Incremental Search</translation>
    </message>
    <message>
        <source>検索履歴を消去(&amp;H)</source>
        <translation>Clear Search &amp;History</translation>
    </message>
    <message>
        <source>詳細を表示(&amp;D)</source>
        <translation>Show &amp;Details</translation>
    </message>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open…</translation>
    </message>
    <message>
        <source>用語を追加(&amp;A)…</source>
        <translation>&amp;Add a Term…</translation>
    </message>
    <message>
        <source>最小化(&amp;M)</source>
        <translation>&amp;Minimise</translation>
    </message>
    <message>
        <source>閉じる(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>活用形も検索(&amp;K)</source>
        <translation>Also Find &amp;Base Forms</translation>
    </message>
    <message>
        <source>（ほか%1件）</source>
        <translation> (and %1 more)</translation>
    </message>
    <message>
        <source>用語ファイルの一覧(&amp;G)…</source>
        <translation>&amp;Glossaries…</translation>
    </message>
    <message>
        <source>常に手前に表示(&amp;T)</source>
        <translation>Always on &amp;Top</translation>
    </message>
    <message>
        <source>文</source>
        <translation>T</translation>
    </message>
    <message>
        <source>検索モード：文中の用語</source>
        <translation>Search mode: terms in a text</translation>
    </message>
    <message>
        <source>文中の用語</source>
        <translation>Terms in the text</translation>
    </message>
    <message>
        <source>文中の用語(&amp;B)</source>
        <translation>Terms in a te&amp;xt</translation>
    </message>
    <message>
        <source>文中の%1文字目から%2文字</source>
        <translation>In the text from character %1, %2 characters</translation>
    </message>
</context>
</TS>
