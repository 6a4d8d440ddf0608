-- The last merge recorded for a task: the commit it delivered and the branch
-- it went into. A task that re-enters a merge column with the same head and
-- the same target is then known as delivered and is not merged again.
alter table public.tasks
  add column git_merged_source_commit text,
  add column git_merged_target_branch text;

create or replace function public.record_task_git_merge(p_account_id uuid, p_task_id uuid, p_branch text,
                                                        p_target_branch text, p_source_commit text,
                                                        p_target_commit text, p_expected_head_commit text,
                                                        p_finalize boolean)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_account_id, p_task_id);
begin
  if task.git_head_commit is distinct from p_expected_head_commit then
    raise exception 'Il branch del task è cambiato. Ricarica e riprova.' using errcode = 'TK014';
  end if;
  if not private.is_valid_branch_name(p_target_branch) then
    raise exception 'Dati del task non validi: p_target_branch.' using errcode = 'TK002';
  end if;
  perform private.require_merge_into(task.project_id, p_target_branch);
  update public.tasks set git_head_commit = coalesce(p_source_commit, git_head_commit),
    git_branch = coalesce(p_branch, git_branch),
    git_merged_at = case when coalesce(p_finalize, false) then now() else git_merged_at end,
    git_merged_source_commit = coalesce(p_source_commit, git_head_commit),
    git_merged_target_branch = p_target_branch
  where id = task.id;
  update public.task_git_links set target_branch = p_target_branch, target_commit = p_target_commit,
    head_commit = coalesce(p_source_commit, head_commit),
    merged_at = case when coalesce(p_finalize, false) then now() else merged_at end
  where task_id = task.id;
end
$$;
