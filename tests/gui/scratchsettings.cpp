// The windows remember state with QSettings: in the tests it goes to a scratch folder, never to
// the user's own settings, and every test starts with nothing remembered.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ScratchSettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("KAVsoft"));
        QCoreApplication::setApplicationName(QStringLiteral("KAVsoft"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

class ForgetBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QSettings().clear(); }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ScratchSettingsEnvironment);
const bool g_listener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetBetweenTests);
    return true;
}();

}  // namespace
