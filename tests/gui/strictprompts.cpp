// Every GUI test runs with scripted answers: a dialog that a test did not expect fails it instead
// of waiting for a user.
#include "tests/gui/guitest.h"

#include <gtest/gtest.h>

namespace {

class StrictPromptsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_prompts = std::make_unique<kavtest::ScriptedPrompts>(); }
    void TearDown() override { m_prompts.reset(); }

private:
    std::unique_ptr<kavtest::ScriptedPrompts> m_prompts;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new StrictPromptsEnvironment);

}  // namespace
