// What the header's search lists: tasks by number, projects by their words
// and the people of the office directory, in that order.
import type { PresentPeople } from "@/features/presence";

export const MAX_TASK_NUMBER = 2147483647;

/** A row of the office directory procedure. */
export interface DirectoryRow {
  id: string;
  email: string | null;
  full_name: string | null;
  avatar: string | null;
  online: boolean;
  status: string | null;
  room_id: string | null;
}

export interface SearchProject {
  id: string;
  name: string;
  description: string | null;
  icon: string | null;
  logo_path?: string | null;
}

export interface NumberedTask {
  id: string;
  name: string;
  project_id: string;
  task_number: number;
}

export type SearchOption =
  | {
      kind: "task";
      id: string;
      taskId: string;
      projectId: string;
      taskNumber: number;
      name: string;
      description: string;
    }
  | { kind: "project"; id: string; project: SearchProject; name: string; description: string }
  | { kind: "person"; id: string; name: string; description: string; person: DirectoryRow };

/** The number a "#11" query names, or null when the text is no task number. */
export function parseTaskNumberQuery(text: string): number | null {
  const match = /^#(\d+)$/.exec(text.trim());
  if (!match) return null;
  const number = Number(match[1]);
  return Number.isSafeInteger(number) && number >= 1 && number <= MAX_TASK_NUMBER ? number : null;
}

/** Text as the search compares it: decomposed, without combining marks, lower case, trimmed. */
export function normalizeSearchText(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().trim();
}

/** A person's display name: the trimmed full name, else the e-mail. */
export function personName(person: Pick<DirectoryRow, "full_name" | "email">): string {
  return person.full_name?.trim() || person.email || "";
}

/**
 * The projects holding every word of the query in their name and description,
 * the recently opened ones first in the order they were opened.
 */
export function matchingProjects<P extends SearchProject>(
  projects: readonly P[],
  query: string,
  recent: readonly string[],
): P[] {
  const terms = normalizeSearchText(query).split(/\s+/).filter(Boolean);
  const found = projects.filter((project) => {
    const text = normalizeSearchText(`${project.name} ${project.description ?? ""}`);
    return terms.every((term) => text.includes(term));
  });
  const rank = (project: P) => {
    const place = recent.indexOf(project.id);
    return place === -1 ? recent.length : place;
  };
  return found
    .map((project, index) => ({ project, index }))
    .sort((a, b) => rank(a.project) - rank(b.project) || a.index - b.index)
    .map(({ project }) => project);
}

/** The options of one result list: tasks, then projects, then people other than the user. */
export function searchOptions(parts: {
  tasks: readonly NumberedTask[];
  projects: readonly SearchProject[];
  people: readonly DirectoryRow[];
  projectNames: ReadonlyMap<string, string>;
  userId: string | null;
}): SearchOption[] {
  const tasks: SearchOption[] = parts.tasks.map((task) => ({
    kind: "task",
    id: `task-${task.id}`,
    taskId: task.id,
    projectId: task.project_id,
    taskNumber: task.task_number,
    name: task.name,
    description: parts.projectNames.get(task.project_id) ?? "",
  }));
  const projects: SearchOption[] = parts.projects.map((project) => ({
    kind: "project",
    id: project.id,
    project,
    name: project.name,
    description: project.description ?? "",
  }));
  const people: SearchOption[] = parts.people
    .filter((person) => person.id !== parts.userId)
    .map((person) => ({
      kind: "person",
      id: `person-${person.id}`,
      name: personName(person),
      description: person.email ?? "",
      person,
    }));
  return [...tasks, ...projects, ...people];
}

/**
 * A directory row with what the account's presence channel shows of the
 * person: the backend keeps no presence, so someone with the application
 * open is online with the status and room they announce there.
 */
export function withPresence(row: DirectoryRow, people: PresentPeople): DirectoryRow {
  const present = people.get(row.id);
  if (!present) return row;
  return { ...row, online: true, status: present.status, room_id: row.room_id ?? present.roomId };
}

/** Whether the person is in the room the user is in now; nobody shares "no room". */
export function isSameRoom(person: Pick<DirectoryRow, "room_id">, currentRoomId: string | null): boolean {
  return person.room_id !== null && person.room_id === currentRoomId;
}

/** The office's shared area, which every member of the account may enter. */
export const SHARED_ROOM = "__shared__";

/** The dashboard with the office open at that room of the account. */
export function officeRoomPath(roomId: string, accountId: string): string {
  return `/dashboard?${new URLSearchParams({ officeRoom: roomId, officeAccount: accountId })}`;
}
