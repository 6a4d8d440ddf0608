// The signed-in user's own pages: personal details, working hours, media permissions and password.
export { MediaSection } from "./components/MediaSection";
export { PersonalSection } from "./components/PersonalSection";
export { PersonalSkillsSection } from "./components/PersonalSkillsSection";
export { RunnerGrantsSection } from "./components/RunnerGrantsSection";
export { ProfilePage } from "./components/ProfilePage";
export { SecuritySection } from "./components/SecuritySection";
export { PROFILE_AGENTS_PATH, PROFILE_PATH } from "./model/profileSections";
export { WORK_SCHEDULE_CHANGED_EVENT } from "./model/workSchedule";
export { readWorkSchedule } from "./model/workScheduleApi";
