// What the merge tests share: an owner and a member of one project of the
// real backend, the member without the right to merge into the primary
// branch; a task with a branch in a real repository, recorded on the task;
// and git's whole state of a repository, to show that a refused or
// conflicted merge left it as it was.
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { newPerson } from "./backend.mjs";
import { scratchRepository } from "./scratchRepo.mjs";

/** The owner's account and project "Sito", with the member in both and without can_merge_primary. */
export async function mergeTeam(tag) {
  const owner = await newPerson(`${tag}-owner`);
  const member = await newPerson(`${tag}-member`);
  const accountId = owner.account.id;
  const invite = await owner.rest.rpc("create_account_invite", { p_email: member.email, p_role: "member" });
  await member.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  await member.rest.rpc("switch_account", { p_account_id: accountId });
  const projectId = await owner.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  await owner.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: member.id });
  await owner.rest.rpc("set_project_member_merge_permission", {
    p_project_id: projectId,
    p_user_id: member.id,
    p_permission: "can_merge_primary",
    p_allowed: false,
  });
  return { owner, member, place: { accountId, projectId } };
}

/** A task of the project in `status` (with the other fields of `extra`), with the branch the web UI derives for it. */
export async function newBranchTask(rest, place, name, status, extra = {}) {
  const task = await rest.rpc("create_task_atomic", {
    p_account_id: place.accountId,
    p_project_id: place.projectId,
    p_task_id: null,
    p_task_data: { name, status, ...extra },
  });
  const id = task.id ?? task;
  return { id, branch: taskBranchOf(id, name) };
}

/** The branch name the web UI derives for a task named `name` (plain words only). */
export function taskBranchOf(id, name) {
  return `feature/${name.toLowerCase().replaceAll(" ", "-")}-${id.replaceAll("-", "").slice(0, 8)}`;
}

/**
 * A repository whose main has notes.txt, with the task's branch changing it to
 * `branchText`; main then writes `mainText` when given. The branch is recorded
 * on the task by `rest` in account `accountId`.
 */
export async function repositoryForTask({ rest, accountId, task, branchText, mainText, prefix }) {
  const repo = await scratchRepository(prefix);
  await writeFile(path.join(repo.dir, "notes.txt"), "prima\n");
  repo.git("add", ".");
  repo.git("commit", "-q", "-m", "Notes");
  const base = repo.git("rev-parse", "main");
  repo.git("checkout", "-q", "-b", task.branch);
  await writeFile(path.join(repo.dir, "notes.txt"), branchText);
  repo.git("commit", "-q", "-am", "Branch notes");
  const head = repo.git("rev-parse", "HEAD");
  repo.git("checkout", "-q", "main");
  if (mainText) {
    await writeFile(path.join(repo.dir, "notes.txt"), mainText);
    repo.git("commit", "-q", "-am", "Main notes");
  }
  await rest.rpc("record_task_git_link", {
    p_account_id: accountId,
    p_task_id: task.id,
    p_branch: task.branch,
    p_base_branch: "main",
    p_base_commit: base,
    p_head_commit: head,
    p_agent_chat_id: null,
  });
  return { ...repo, head };
}

/** Everything git keeps of the repository's state: heads, branches, an unfinished merge, the working tree. */
export function gitState(repo) {
  let merging = true;
  try {
    repo.git("rev-parse", "-q", "--verify", "MERGE_HEAD");
  } catch {
    merging = false;
  }
  return {
    heads: repo.git("for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"),
    merging,
    status: repo.git("status", "--porcelain"),
  };
}
