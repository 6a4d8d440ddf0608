// The signed-in user's own pages: personal details, working hours, media permissions and password.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";
// The page and its sections load when first shown.
export const MediaSection = preloadableLazy(() =>
  import("./components/MediaSection").then((module) => module.MediaSection),
);
export const PersonalSection = preloadableLazy(() =>
  import("./components/PersonalSection").then((module) => module.PersonalSection),
);
export const PersonalSkillsSection = preloadableLazy(() =>
  import("./components/PersonalSkillsSection").then((module) => module.PersonalSkillsSection),
);
export const RunnerGrantsSection = preloadableLazy(() =>
  import("./components/RunnerGrantsSection").then((module) => module.RunnerGrantsSection),
);
export const ProfilePage = preloadableLazy(() =>
  import("./components/ProfilePage").then((module) => module.ProfilePage),
);
export const SecuritySection = preloadableLazy(() =>
  import("./components/SecuritySection").then((module) => module.SecuritySection),
);
export { PROFILE_AGENTS_PATH, PROFILE_PATH } from "./model/profileSections";
export { WORK_SCHEDULE_CHANGED_EVENT } from "./model/workSchedule";
export { readWorkSchedule } from "./model/workScheduleApi";
