/*
 * Data-driven Qt tests for the helpers that build and read '<'-separated payload buffers.
 * addToBuffer appends a number or a text and ends it with '<'. getStringFromBuffer and
 * getNumberFromBuffer pick one field of a reply by its zero-based index. Each _data slot fills a
 * table of rows, and the matching slot fetches the columns and compares one call per row.
 */
#include "payload.h"

#include <QTest>

class TestPayload : public QObject
{
    Q_OBJECT
private slots:
    void addNumber_data();
    void addNumber();
    void addText_data();
    void addText();
    void stringField_data();
    void stringField();
    void numberField_data();
    void numberField();
};

void TestPayload::addNumber_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");
    // Every append closes its field with '<', even on an empty buffer; the int minimum row checks
    // that the full magnitude and sign are written.
    QTest::newRow("empty and 7") << QString() << 7 << "7<";
    QTest::newRow("negative") << "1<" << -42 << "1<-42<";
    QTest::newRow("int minimum") << QString() << std::numeric_limits<int>::min() << "-2147483648<";
}

void TestPayload::addNumber()
{
    QFETCH(QString, buffer);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(addToBuffer(buffer, value), expected);
}

void TestPayload::addText_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7< and PLAY") << "7<"
                                 << "PLAY"
                                 << "7<PLAY<";
    // An empty text still writes its separator, so the count of fields stays in step with the
    // number of appends.
    QTest::newRow("empty text still ends its field") << "2<" << QString() << "2<<";
    QTest::newRow("accents kept") << QString() << QString::fromUtf8("Café")
                                  << QString::fromUtf8("Café<");
}

void TestPayload::addText()
{
    QFETCH(QString, buffer);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(addToBuffer(buffer, text), expected);
}

void TestPayload::stringField_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << "12<abc<" << 0 << "12";
    QTest::newRow("second") << "12<abc<" << 1 << "abc";
    // Splitting on '<' leaves an empty part after the trailing separator, so index 2 of '12<abc<'
    // is an empty field rather than a missing one; index 3 and negative indexes also give an empty
    // string.
    QTest::newRow("empty part after the last separator") << "12<abc<" << 2 << "";
    QTest::newRow("past the end") << "12<abc<" << 3 << "";
    QTest::newRow("negative index") << "12<abc<" << -1 << "";
    // '1<<3<' splits into '1', '' and '3', so the empty field keeps its place and index 2 is '3'.
    QTest::newRow("empty field kept in place") << "1<<3<" << 2 << "3";
    QTest::newRow("closing F7 is its own junk field") << QString::fromUtf8("3<6<\xF7") << 1 << "6";
}

void TestPayload::stringField()
{
    QFETCH(QString, reply);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(getStringFromBuffer(reply, index), expected);
}

void TestPayload::numberField_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "12<abc<-5<" << 0 << 12;
    // A field that is not a whole int in range reads 0: letters, a missing index, an empty field,
    // eleven digits, one past int maximum, and digits followed by letters all give 0, while both
    // int limits come through exactly.
    QTest::newRow("letters") << "12<abc<-5<" << 1 << 0;
    QTest::newRow("negative") << "12<abc<-5<" << 2 << -5;
    QTest::newRow("missing") << "12<abc<-5<" << 7 << 0;
    QTest::newRow("empty field") << "<5<" << 0 << 0;
    QTest::newRow("eleven digits") << "12345678901<" << 0 << 0;
    QTest::newRow("int maximum") << "2147483647<" << 0 << 2147483647;
    QTest::newRow("just past int maximum") << "2147483648<" << 0 << 0;
    QTest::newRow("int minimum") << "-2147483648<" << 0 << std::numeric_limits<int>::min();
    QTest::newRow("number then letters") << "12ab<" << 0 << 0;
}

void TestPayload::numberField()
{
    QFETCH(QString, reply);
    QFETCH(int, index);
    QFETCH(int, expected);
    QCOMPARE(getNumberFromBuffer(reply, index), expected);
}

QTEST_GUILESS_MAIN(TestPayload)
#include "tst_payload.moc"
