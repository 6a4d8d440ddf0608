-- What the project overview reads of a plan: the whole life of a plan
-- version, the plan worker's last error, and per task link the assignment
-- failures and the evidence of a correction task. Lessons name the lessons
-- that support them.

alter table public.project_plans drop constraint project_plans_status_check;
alter table public.project_plans add constraint project_plans_status_check
  check (status in ('draft', 'approved', 'active', 'ready', 'completed', 'superseded'));

-- The worker's last error is the error its last action finished with.
alter table public.project_plans add column worker_error text generated always as (error) stored;

alter table public.project_plan_tasks
  add column assignment_error text,
  add column assignment_attempts integer not null default 0 check (assignment_attempts >= 0),
  -- null for an ordinary plan task; the failed checks a correction task repairs
  add column repair_evidence jsonb;

grant insert (assignment_error, assignment_attempts, repair_evidence),
  update (assignment_error, assignment_attempts, repair_evidence) on public.project_plan_tasks to authenticated;

alter table public.project_lessons
  add column supporting_lesson_ids uuid[] not null default '{}';

grant insert (supporting_lesson_ids), update (supporting_lesson_ids) on public.project_lessons to authenticated;

-- The board task each plan task of the plan's document stands for: its
-- link's task, else the existing task the plan reuses. Correction tasks are
-- not in the document; they only have links.
create function private.plan_document_tasks(p_plan public.project_plans)
returns table (task_key text, phase_key text, title text, depends_on jsonb, existing_task_id uuid)
language sql stable security definer set search_path = ''
as $$
  select task ->> 'key', phase ->> 'key', task ->> 'title',
    case jsonb_typeof(task -> 'dependsOnKeys') when 'array' then task -> 'dependsOnKeys' else '[]' end,
    case when task ->> 'existingTaskId' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
         then (task ->> 'existingTaskId')::uuid end
  from jsonb_array_elements(case jsonb_typeof(p_plan.document -> 'phases')
                              when 'array' then p_plan.document -> 'phases' else '[]' end) phase,
       jsonb_array_elements(case jsonb_typeof(phase -> 'tasks') when 'array' then phase -> 'tasks' else '[]' end) task
$$;

-- The tasks of the project, among p_task_ids, whose content no longer
-- agrees with the newest plan version. A board task tied to a plan task (by
-- the link, or as the existing task the plan reuses) has drifted when
--   * its link names a plan task the document no longer holds (a correction
--     task's link is exempt), or places it in another phase than the
--     document does;
--   * it was made for the plan (not reused) and its name is no longer the
--     plan task's title;
--   * one of the plan task's prerequisites stands for a board task that was
--     archived or removed.
-- Without task ids every task of the plan is judged. Callers must be able to
-- read the project.
create or replace function public.project_plan_inconsistent_tasks(p_project_id uuid, p_task_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  plan public.project_plans;
begin
  select * into plan from public.project_plans where project_id = project.id order by version desc limit 1;
  if not found then
    return '[]';
  end if;
  return (
    with doc as (select * from private.plan_document_tasks(plan)),
    links as (select * from public.project_plan_tasks where plan_id = plan.id),
    -- the board task of each plan task, and whether it is gone
    standing as (
      select doc.task_key, coalesce(l.task_id, doc.existing_task_id) as task_id,
        (l.task_key is not null and l.task_id is null)
          or (coalesce(l.task_id, doc.existing_task_id) is not null
              and not exists (select 1 from public.tasks t
                              where t.id = coalesce(l.task_id, doc.existing_task_id) and t.archived_at is null)) as gone
      from doc left join links l on l.task_key = doc.task_key),
    drifted as (
      select l.task_id from links l
      where l.task_id is not null and l.repair_evidence is null
        and not exists (select 1 from doc where doc.task_key = l.task_key and doc.phase_key is not distinct from
                          coalesce(l.phase_key, doc.phase_key))
      union
      select l.task_id from links l
      join doc on doc.task_key = l.task_key
      join public.tasks t on t.id = l.task_id
      where doc.existing_task_id is null and btrim(t.name) is distinct from btrim(doc.title)
      union
      select s.task_id from doc
      join standing s on s.task_key = doc.task_key
      cross join lateral jsonb_array_elements_text(doc.depends_on) dependency(key)
      join standing prerequisite on prerequisite.task_key = dependency.key
      where s.task_id is not null and prerequisite.gone)
    select coalesce(jsonb_agg(distinct t.id), '[]')
    from drifted d join public.tasks t on t.id = d.task_id
    where t.project_id = project.id and (p_task_ids is null or t.id = any (p_task_ids)));
end
$$;

revoke execute on function private.plan_document_tasks(public.project_plans) from public;
