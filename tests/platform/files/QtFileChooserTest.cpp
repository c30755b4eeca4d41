#include "platform/files/QtFileChooser.h"

#include "support/TemporaryHome.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

TEST(QtFileChooserTest, FilterOffersBothLetterCases)
{
    EXPECT_EQ(QtFileChooser::nameFilter(u"Resumes"_qs, {u"pdf"_qs, u"Md"_qs}), u"Resumes (*.pdf *.PDF *.md *.MD)"_qs);
}

TEST(QtFileChooserTest, SaveDialogsStartInDocumentsOrHome)
{
    // Whatever folder the program was started in.
    ASSERT_NE(QDir::currentPath(), TemporaryHome::home());
    const QString documents = TemporaryHome::home() + u"/Documents"_qs;
    for (bool hasDocuments : {false, true}) {
        SCOPED_TRACE(hasDocuments);
        if (hasDocuments) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        const QString expected = hasDocuments ? documents : TemporaryHome::home();
        EXPECT_EQ(QtFileChooser::saveFolder(), expected);

        QString shown;
        QString proposed;
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, qApp, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                closer.stop();
                shown = dialog->directory().absolutePath();
                proposed = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        closer.start();
        QtFileChooser chooser;
        EXPECT_EQ(chooser.chooseSaveFile(nullptr, u"Export"_qs, u"interview-session.json"_qs, u"JSON"_qs, {u"json"_qs}),
            std::nullopt);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(proposed, expected + u"/interview-session.json"_qs);
    }
}
