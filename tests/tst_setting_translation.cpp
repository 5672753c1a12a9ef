// Choice texts to encoder values, size text and real-number text.
#include "core/common/number_text.h"
#include "core/engine/converter_engine.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

// Calls static functions of ConverterEngine, so no engine object is built and no conversion runs;
// each table pairs a text from the window or typed by a user with the exact result expected.
class TestSettingTranslation : public QObject {
    Q_OBJECT

private slots:
    void quality_crf_data() {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("crf");
        QTest::newRow("低") << "低" << 28;
        QTest::newRow("中") << "中" << 23;
        QTest::newRow("高") << "高" << 20;
        QTest::newRow("最高") << "最高" << 18;
        // Whatever matches none of the four names gets 23, the value of 中. The match is exact, so
        // a leading space or an English word also ends there.
        QTest::newRow("empty") << "" << 23;
        QTest::newRow("compared exactly") << " 高" << 23;
        QTest::newRow("english") << "high" << 23;
    }

    void quality_crf() {
        QFETCH(QString, quality);
        QFETCH(int, crf);
        QCOMPARE(ConverterEngine::_get_quality_crf(quality), crf);
    }

    // The text before the first lower-case x is the width, and an odd width is raised by one to be
    // even. The -2 has ffmpeg work out a height that keeps the aspect ratio and is itself even,
    // which is why the height in the text has no effect. An empty result means no scaling.
    void resolution_scale_data() {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("scale");
        QTest::newRow("keep") << "保持原分辨率"
                              << "";
        QTest::newRow("1920x1080") << "1920x1080"
                                   << "1920:-2";
        QTest::newRow("320x240") << "320x240"
                                 << "320:-2";
        // 853 is odd, so it becomes 854; 640 below is even and stays as it is.
        QTest::newRow("odd width raised") << "853x480"
                                          << "854:-2";
        QTest::newRow("height ignored") << "640x9999"
                                        << "640:-2";
        QTest::newRow("no height") << "641x"
                                   << "642:-2";
        QTest::newRow("first x splits") << "100x200x300"
                                        << "100:-2";
        QTest::newRow("spaces around width") << " 720 x576"
                                             << "720:-2";
        // The width still parses as an int, but it is odd, and raising it gives 2147483648, one
        // past the largest int. The sum therefore has to be made in a wider type.
        QTest::newRow("largest int width") << "2147483647x1"
                                           << "2147483648:-2";
        QTest::newRow("1080p") << "1080p"
                               << "1920:-2";
        QTest::newRow("720p") << "720p"
                              << "1280:-2";
        // The named sizes follow the same even-width rule: 480p gives 854, not 853.
        QTest::newRow("480p") << "480p"
                              << "854:-2";
        QTest::newRow("360p") << "360p"
                              << "640:-2";
        // There is no x in this text, so it yields no scale. With an x added, as in 自定义x below,
        // the part before the x is taken for a width and is an error.
        QTest::newRow("custom is handled elsewhere") << "自定义"
                                                     << "";
        QTest::newRow("named sizes compared exactly") << "1080P"
                                                      << "";
        QTest::newRow("upper-case X is not a separator") << "1920X1080"
                                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void resolution_scale() {
        QFETCH(QString, resolution);
        QFETCH(QString, scale);
        QCOMPARE(ConverterEngine::_get_resolution_scale(resolution), scale);
    }

    // A width that is not a whole number is an error the conversion reports, not a crash.
    void resolution_width_not_a_number_data() {
        QTest::addColumn<QString>("resolution");
        QTest::newRow("letters") << "widex1080";
        QTest::newRow("empty width") << "x480";
        QTest::newRow("fraction") << "19.5x10";
        QTest::newRow("custom text with x") << "自定义x";
        // Made of digits alone, but beyond the int range, so it fails as a number where 2147483647
        // above still passes.
        QTest::newRow("too large") << "99999999999x1";
    }

    void resolution_width_not_a_number() {
        QFETCH(QString, resolution);
        // Getting past the call means nothing was thrown, and QFAIL ends the test with the scale
        // that came back. The handler takes SettingError alone, so another exception type fails
        // the run too.
        try {
            const QString scale = ConverterEngine::_get_resolution_scale(resolution);
            QFAIL(qPrintable(QStringLiteral("no error, got \"%1\"").arg(scale)));
        } catch (const SettingError& error) {
            QVERIFY2(error.text.contains(resolution), qPrintable(error.text));
        }
    }

    // The factor multiplies presentation times, so it is one over the speed: 2x halves them to 0.5
    // and 0.25x stretches them to 4.0. An empty factor means that the speed stays unchanged or
    // that the text gave no usable number.
    void speed_factor_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("factor");
        QTest::newRow("0.5x") << "0.5x"
                              << "2.0";
        // The listed items 0.75x and 1.5x give factors rounded to three decimals, 1.333 and 0.667,
        // while computed ones keep full precision, as 3x shows.
        QTest::newRow("0.75x") << "0.75x"
                               << "1.333";
        QTest::newRow("1.0x") << "1.0x"
                              << "1.0";
        QTest::newRow("1.25x") << "1.25x"
                               << "0.8";
        QTest::newRow("1.5x") << "1.5x"
                              << "0.667";
        QTest::newRow("2x") << "2x"
                            << "0.5";
        QTest::newRow("3x") << "3x"
                            << "0.3333333333333333";
        QTest::newRow("bare 2") << "2"
                                << "0.5";
        QTest::newRow("bare 1") << "1"
                                << "1.0";
        QTest::newRow("0.25x") << "0.25x"
                               << "4.0";
        // The spaces make this differ from the listed "1.5x", so it is computed as 1 / 1.5 and
        // comes out in full instead of as 0.667.
        QTest::newRow("typed 1.5 with spaces") << " 1.5 x "
                                               << "0.6666666666666666";
        // An x is dropped from either end before the number is read: 0.8 remains, and 1 / 0.8 is
        // 1.25.
        QTest::newRow("x on both sides") << "x0.8x"
                                         << "1.25";
        QTest::newRow("exponent") << "1e1x"
                                  << "0.1";
        QTest::newRow("keep") << "保持原速"
                              << "";
        // Zero has no reciprocal, and a negative speed would turn the times round; both give no
        // factor instead of an error.
        QTest::newRow("zero") << "0x"
                              << "";
        QTest::newRow("negative") << "-2x"
                                  << "";
        QTest::newRow("word") << "fast"
                              << "";
        QTest::newRow("upper-case X stays") << "2X"
                                            << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only x") << "x"
                                << "";
        QTest::newRow("comma decimal") << "1,5x"
                                       << "";
        // 1/inf is 0 and 1/1e-320 is inf: neither is a presentation-time factor.
        QTest::newRow("infinite speed") << "inf"
                                        << "";
        QTest::newRow("not a number") << "nan"
                                      << "";
        QTest::newRow("tiny speed") << "1e-320x"
                                    << "";
    }

    void speed_factor() {
        QFETCH(QString, speed);
        QFETCH(QString, factor);
        QCOMPARE(ConverterEngine::_get_speed_factor(speed), factor);
    }

    void audio_bitrate_data() {
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("value");
        for (const char* offered : {"64k", "96k", "128k", "192k", "256k", "320k"})
            QTest::newRow(offered) << offered << offered;
        // Texts outside the six offered rates fall back to 128k, including the item that asks to
        // keep the original rate.
        QTest::newRow("keep") << "保持原比特率"
                              << "128k";
        QTest::newRow("not offered") << "160k"
                                     << "128k";
        QTest::newRow("no suffix") << "192"
                                   << "128k";
        QTest::newRow("upper-case K") << "192K"
                                      << "128k";
        QTest::newRow("empty") << ""
                               << "128k";
    }

    void audio_bitrate() {
        QFETCH(QString, bitrate);
        QFETCH(QString, value);
        QCOMPARE(ConverterEngine::_get_audio_bitrate(bitrate), value);
    }

    // Units step by 1024: whole bytes, then one decimal for KB and MB and two for GB, which is the
    // largest unit.
    void format_size_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1 K") << qint64(1024) << "1.0 KB";
        QTest::newRow("1.5 K") << qint64(1536) << "1.5 KB";
        // The unit is picked before rounding: 1048575 / 1024 is 1023.999, still KB, and one
        // decimal turns it into 1024.0 rather than 1.0 MB.
        QTest::newRow("just under 1 M") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1 M") << qint64(1048576) << "1.0 MB";
        // 1280 / 1024 is exactly 1.25, and such a tie goes to the even digit: 1.2 here, and 2.8
        // for the 2.75 below.
        QTest::newRow("1.25 K, tie to even") << qint64(1280) << "1.2 KB";
        QTest::newRow("1.35 K") << qint64(1382) << "1.3 KB"; // 1.349609375
        QTest::newRow("2.25 M, tie to even") << qint64(2359296) << "2.2 MB";
        QTest::newRow("2.75 M, tie to even") << qint64(2883584) << "2.8 MB";
        QTest::newRow("just under 1 G") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("1 G") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("5.5 G") << qint64(5905580032LL) << "5.50 GB";
        QTest::newRow("1.125 G, tie to even") << qint64(1207959552LL) << "1.12 GB";
        // With no unit above GB the number simply grows: 2 x 1024 gives 2048.00.
        QTest::newRow("2 T") << qint64(2199023255552LL) << "2048.00 GB";
    }

    void format_size() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ConverterEngine::_format_size(bytes), text);
    }

    // The text has the fewest decimals that read back to the same double, no exponent, and at
    // least one digit after the point, so 100 becomes 100.0.
    void real_number_text_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.0") << 2.0 << "2.0";
        QTest::newRow("0.5") << 0.5 << "0.5";
        QTest::newRow("1.25") << 1.25 << "1.25";
        QTest::newRow("1/3") << 1.0 / 3.0 << "0.3333333333333333";
        QTest::newRow("1/0.667") << 1.0 / 0.667 << "1.4992503748125936";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("100") << 100.0 << "100.0";
        QTest::newRow("tiny, no exponent") << 1e-7 << "0.0000001";
        QTest::newRow("large, no exponent") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("negative") << -1.5 << "-1.5";
        QTest::newRow("zero") << 0.0 << "0.0";
    }

    void real_number_text() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::real_number_text(value), text);
    }

    // Any finite double: reads back exactly, has a fractional part, and no shorter text
    // (one digit fewer after the point) reads back to it.
    void real_number_text_round_trips() {
        // The fixed seed repeats the same values on every run, so a failure can be reproduced.
        QRandomGenerator random(20240611);
        for (int i = 0; i < 20000; ++i) {
            double value = 0;
            if (i % 2) {
                // Odd turns give everyday sizes: a number from 0 up to 1 times a power of ten from
                // -6 to 6, as the upper bound 7 is excluded.
                value = random.generateDouble() * std::pow(10.0, random.bounded(-6, 7));
            } else {
                // Even turns take 64 random bits as a double, which reaches digit patterns that
                // arithmetic seldom gives. Copying the bytes is the defined way to reinterpret
                // them.
                const quint64 bits = random.generate64();
                std::memcpy(&value, &bits, sizeof value);
                // Drops infinities, NaN, zero and extreme sizes, whose text without an exponent
                // would run to hundreds of digits. The range left spans about 200 of the 2048
                // binary exponents, so roughly one even turn in ten is tested.
                if (!std::isfinite(value) || std::fabs(value) > 1e30 || std::fabs(value) < 1e-30)
                    continue;
            }
            const QString text = ::real_number_text(value);
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            // At least one digit must stand on each side of the point.
            QVERIFY2(point > 0 && point < text.size() - 1, qPrintable(text));
            bool ok = false;
            QCOMPARE(text.toDouble(&ok), value);
            QVERIFY(ok);
            const qsizetype decimals = text.size() - point - 1;
            // A single decimal cannot be dropped, since whole numbers keep their ".0"; the search
            // for a shorter text starts at two.
            if (decimals > 1) {
                const QString shorter = QString::number(value, 'f', int(decimals - 1));
                QVERIFY2(shorter.toDouble() != value, qPrintable(text + " vs " + shorter));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingTranslation)
#include "tst_setting_translation.moc"
