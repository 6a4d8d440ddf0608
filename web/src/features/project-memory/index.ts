// The project memory: lessons agents learned from reviews, which people
// confirm before agents receive them, and the extraction jobs behind them.
export { ProjectMemoryPanel } from "./components/ProjectMemoryPanel";
export { useProjectMemory } from "./hooks/useProjectMemory";
export { LessonEditorDialog } from "./components/LessonEditorDialog";
export { draftOfComment, EMPTY_DRAFT, tagsOf, type LessonDraft, type LessonSource } from "./model/lessonDraft";
