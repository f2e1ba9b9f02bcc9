#pragma once
// A fresh window with fresh state for every test, its settings and term file
// in folders of the test's own.

#include "app/ErrorDisplay.h"
#include "results/StringGrid.h"
#include "widgets/PictureBox.h"
#include "widgets/SpeedButton.h"
#include "window/AddTermDialog.h"
#include "window/Cp932Text.h"
#include "window/OpenDialog.h"
#include "window/TFZel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace glossik::ui::test {

#ifdef Q_OS_WIN
// On Windows the settings are the registry's, one for every test of the
// process: each test starts with none stored, and the fixture's WriteIni
// and IniValue stand for the values there.
inline QSettings StoredSettings()
{
    return QSettings(QStringLiteral("HKEY_CURRENT_USER\\mivo\\glossik"), QSettings::NativeFormat);
}
inline void ClearStoredSettings()
{
    StoredSettings().remove(QString());
}
#else
inline void ClearStoredSettings() {}
#endif

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(config_.isValid());
        ASSERT_TRUE(state_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        // Where Qt's own dialogs would keep theirs: never the user's real one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
        // The search history too is the test's own.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(state_.path() + "/data"));
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(work_.path());
        SetErrorSink([this](const QString& message) { errors_ << message; });
        ClearStoredSettings();
    }

    void TearDown() override
    {
        form_.reset();
        unit_.reset();
        QDir::setCurrent(previousDir_);
        SetErrorSink({});
        OpenDialog::SetTestAnswer({});
        OpenDialog::SetTestAnswers({});
        SetTermTestAnswer({});
        ClearStoredSettings();
    }

    TFZel& Open()
    {
        form_.reset();
        unit_ = std::make_unique<UZel>();
        form_ = std::make_unique<TFZel>(*unit_);
        // Each search ends before the test looks at the window, and each
        // row is read from its file before the test looks at it.
        form_->SetSearchWaits(true);
        form_->Sgrid->SetReadsWait(true);
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        return *form_;
    }

    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void WriteTerms(const QByteArray& bytes) { WriteFile(work_.filePath("word.txt"), bytes); }

    QString IniPath() const { return config_.path() + "/mivo/glossik.ini"; }
    QString HistoryPath() const { return state_.path() + "/glossik/history"; }
    QString MyGlossaryFile() const { return state_.path() + "/data/glossik/my-glossary.tsv"; }
    void WriteIni(const QByteArray& body)
    {
#ifdef Q_OS_WIN
        QSettings stored = StoredSettings();
        for (const QByteArray& line : body.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0)
                continue;
            // Commas make a list in the INI text: a list in the registry.
            const QString value = QString::fromUtf8(line.mid(equals + 1));
            stored.setValue("SECTION1/" + QString::fromUtf8(line.left(equals)),
                            value.contains(u',') ? QVariant(value.split(u',')) : QVariant(value));
        }
#else
        QDir().mkpath(config_.path() + "/mivo");
        WriteFile(IniPath(), "[SECTION1]\n" + body);
#endif
    }
    bool IniHas(const QString& name) const
    {
#ifdef Q_OS_WIN
        return StoredSettings().contains("SECTION1/" + name);
#else
        return QSettings(IniPath(), QSettings::IniFormat).contains("SECTION1/" + name);
#endif
    }
    QString IniValue(const QString& name) const
    {
#ifdef Q_OS_WIN
        return StoredSettings().value("SECTION1/" + name).toString();
#else
        QSettings ini(IniPath(), QSettings::IniFormat);
        return ini.value("SECTION1/" + name).toString();
#endif
    }

    void Search(const QString& text)
    {
        form_->Edit1->setText(text);
        QTest::keyClick(form_->Edit1, Qt::Key_Return);
    }

    // Closes the context menu a moment from now, which a modal menu needs to
    // give the test back; *result says whether it was open then.
    static std::shared_ptr<bool> CloseMenuSoon(TFZel& form)
    {
        auto shown = std::make_shared<bool>(false);
        QTimer::singleShot(200, &form, [&form, shown] {
            *shown = form.PopupMenu1->isVisible();
            form.PopupMenu1->close();
        });
        return shown;
    }

    // A point of the client area, in the window's own coordinates.
    static QPoint InWindow(QPoint client)
    {
        return client + QPoint(TFZel::kFrame, TFZel::kFrame);
    }
    // Pointer actions at a client point of the form's window.
    QWindow* Window() const
    {
        return form_->windowHandle();
    }
    void Press(QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(Window(), button, {}, InWindow(client));
    }
    void Release(QPoint client, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(Window(), button, {}, InWindow(client));
    }
    void Move(QPoint client)
    {
        QTest::mouseMove(Window(), InWindow(client));
    }

    QTemporaryDir work_;
    QTemporaryDir config_;
    QTemporaryDir state_;
    QString previousDir_;
    QStringList errors_;
    std::unique_ptr<UZel> unit_;
    std::unique_ptr<TFZel> form_;
};

// Test glossaries are written in UTF-8 here and stored as code page 932.
inline QByteArray Cp932(const char* utf8)
{
    return QByteArray::fromStdString(SearchBytes(QString::fromUtf8(utf8)));
}

} // namespace glossik::ui::test
