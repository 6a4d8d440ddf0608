// The editor's create mode is the new-task feature's, which builds on this
// one's form: it provides its editor here when it loads, so the dialog below
// needs no import of it.
import type { ComponentType } from "react";
import type { SavedTask } from "@/features/tasks";
import type { NewTaskRequest, TaskCreateSeed } from "./newTask";

/** A task the editor makes: where it goes, what it starts from, and the host's create. */
export interface TaskCreateSetup {
  /** The column it is created in; the account's first one when absent. */
  column?: string | null;
  defaultParentId?: string | null;
  seed?: TaskCreateSeed;
  /**
   * The host's create in the chosen column (on its board, in its undo
   * history), answering the saved task; its success text is the host's.
   */
  onCreate(request: NewTaskRequest): Promise<SavedTask>;
}

export interface TaskCreateEditorProps {
  projectId: string;
  setup: TaskCreateSetup;
  onDone(): void;
}

let createEditor: ComponentType<TaskCreateEditorProps> | null = null;

/** Sets the editor that makes a new task in the task editor dialog. */
export function provideTaskCreateEditor(editor: ComponentType<TaskCreateEditorProps>): void {
  createEditor = editor;
}

/** The editor that makes a new task; a missing one is a wiring fault, not a state to show. */
export function providedTaskCreateEditor(): ComponentType<TaskCreateEditorProps> {
  if (!createEditor) throw new Error("No task create editor: the new-task feature provides it when it loads");
  return createEditor;
}
