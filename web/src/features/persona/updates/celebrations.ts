// Celebrations: what was finished between two snapshots of the office. A
// project whose every task is now done gets a dance; the other finished
// tasks make one celebration together.
import type { Moment } from "./moments";

type SnapshotTask = { id: string; name: string; project_id: string; status: string };
type SnapshotProject = { id: string; name: string };
type SnapshotColumn = { key: string; agent_role: string };
export type CelebrationSnapshot = { tasks?: SnapshotTask[]; projects?: SnapshotProject[]; columns?: SnapshotColumn[] };

export type MomentMaker = (id: number) => Moment;

const doneColumns = (snapshot: CelebrationSnapshot) =>
  new Set((snapshot.columns ?? []).filter((column) => column.agent_role === "done").map((column) => column.key));

/** The tasks finished from `before` to `after`: there both times, moved from a column not done into one done in both. */
export function finishedTasks(before: CelebrationSnapshot, after: CelebrationSnapshot): SnapshotTask[] {
  const doneBefore = doneColumns(before);
  const doneAfter = doneColumns(after);
  const old = new Map((before.tasks ?? []).map((task) => [task.id, task]));
  return (after.tasks ?? []).filter((task) => {
    const was = old.get(task.id);
    return (
      was !== undefined &&
      was.status !== task.status &&
      !doneBefore.has(was.status) &&
      doneBefore.has(task.status) &&
      doneAfter.has(task.status)
    );
  });
}

function projectFinished(projectId: string, before: CelebrationSnapshot, after: CelebrationSnapshot): boolean {
  const done = doneColumns(after);
  const tasks = (after.tasks ?? []).filter((task) => task.project_id === projectId);
  const now = new Set(tasks.map((task) => task.id));
  const oldStillThere = (before.tasks ?? [])
    .filter((task) => task.project_id === projectId)
    .every((task) => now.has(task.id));
  return tasks.length > 0 && oldStillThere && tasks.every((task) => done.has(task.status));
}

/** The moments the change from `before` to `after` earns, in order. */
export function celebrations(before: CelebrationSnapshot, after: CelebrationSnapshot): MomentMaker[] {
  const finished = finishedTasks(before, after);
  const projects = new Map((after.projects ?? []).map((project) => [project.id, project.name]));
  const makers: MomentMaker[] = [];
  const others: SnapshotTask[] = [];
  for (const projectId of new Set(finished.map((task) => task.project_id))) {
    const name = projects.get(projectId);
    if (name !== undefined && projectFinished(projectId, before, after)) {
      makers.push((id) => ({
        id,
        action: "dance",
        reaction: "proud",
        title: "tobbin.allDone",
        message: "tobbin.projectDone",
        params: { name },
        href: `/projects/${projectId}/overview`,
      }));
    } else {
      others.push(...finished.filter((task) => task.project_id === projectId));
    }
  }
  if (others.length) {
    const first = others[0];
    const one = others.length === 1;
    makers.push((id) => ({
      id,
      action: "celebrate",
      reaction: "proud",
      title: one ? "tobbin.progress" : "tobbin.tasksDone",
      message: one ? "tobbin.taskDone" : "tobbin.celebrate",
      params: one ? { name: first.name } : { count: others.length },
      href: `/projects/${first.project_id}?task=${first.id}`,
    }));
  }
  return makers;
}
