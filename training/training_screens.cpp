/*
 * Ties each screen of a training day to its controller name in the registry, the fixed screens by
 * type and the others from tables of kinds.
 */
#include "training/training_screens.hpp"

#include <memory>

#include "training/feedback.hpp"
#include "training/overview.hpp"
#include "training/set_cycle.hpp"
#include "training/tutorials.hpp"

namespace vantor {

void addTrainingScreens(Registry& registry) {
    registry.add<TrainingOverview>(TrainingOverview::kName);
    registry.add<SetScreen>(SetScreen::kName);
    registry.add<RestScreen>(RestScreen::kName);
    registry.add<FeedbackScreen>(FeedbackScreen::kName);
    // Each factory holds a reference to its table entry, not a copy, so the entries must outlive
    // the registry.
    for (const TutorialKind& kind : tutorialKinds())
        registry.add(kind.name, [&kind] { return std::make_unique<Tutorial>(kind); });
    for (const OutcomeKind& kind : outcomeKinds())
        registry.add(kind.name, [&kind] { return std::make_unique<OutcomeScreen>(kind); });
}

}  // namespace vantor
