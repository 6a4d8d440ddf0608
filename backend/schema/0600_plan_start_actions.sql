-- Starting an approved plan. A start request (a phase, or one task of it)
-- is turned here into the plan worker's actions: the plan's root task (whose
-- branch is the plan's feature branch) and a board task for every plan task
-- of the phase are made and linked, then the plan holds its actions in
-- order: the feature branch first, when the project uses git and it has
-- none yet, then the choice of executor and reviewer for each new task. The
-- plan row carries the action being worked on; the rest wait in
-- action_queue and the next one becomes pending when the current one
-- finishes well. A failed action stays until someone resumes the plan.
-- Versions are saved through save_project_plan_version; a saved version
-- starts as a draft and keeps the root task of the version before it.
-- Error codes: 0336, plus
--   PJ025 Fase o attività del piano non trovata.
--   PJ026 Il piano non contiene fasi.

alter table public.project_plans
  add column action_queue jsonb not null default '[]' check (jsonb_typeof(action_queue) = 'array'),
  -- plan phase key or task key -> {version} of the plan version it was asked for
  add column start_requests jsonb not null default '{}' check (jsonb_typeof(start_requests) = 'object'),
  add column revision_note text;

alter table public.project_plan_tasks
  add column executor_agent_id uuid references public.agents (id) on delete set null,
  add column reviewer_agent_id uuid references public.agents (id) on delete set null;

-- The plan tasks of the document in document order, with their phase.
create function private.plan_tasks_in_order(p_plan public.project_plans)
returns table (task_key text, phase_key text, title text, description text, start_date text, end_date text,
               depends_on jsonb, existing_task_id uuid)
language sql stable security definer set search_path = ''
as $$
  select task ->> 'key', phase ->> 'key', task ->> 'title', task ->> 'description', task ->> 'startDate',
    task ->> 'endDate',
    case jsonb_typeof(task -> 'dependsOnKeys') when 'array' then task -> 'dependsOnKeys' else '[]' end,
    case when task ->> 'existingTaskId' ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
         then (task ->> 'existingTaskId')::uuid end
  from jsonb_array_elements(case jsonb_typeof(p_plan.document -> 'phases')
                              when 'array' then p_plan.document -> 'phases' else '[]' end)
         with ordinality as phases(phase, phase_index),
       jsonb_array_elements(case jsonb_typeof(phase -> 'tasks') when 'array' then phase -> 'tasks' else '[]' end)
         with ordinality as tasks(task, task_index)
  order by phase_index, task_index
$$;

create function private.iso_date_or_today(p_text text) returns date
language plpgsql immutable
as $$
begin
  return case when p_text ~ '^\d{4}-\d{2}-\d{2}$' then p_text::date else current_date end;
exception when others then
  return current_date;
end
$$;

-- The plan's root task, made when the plan has none (or its task is gone).
create function private.plan_root_task(p_plan public.project_plans) returns public.tasks
language plpgsql volatile security definer set search_path = ''
as $$
declare
  root public.tasks;
  project public.projects;
  objective text := btrim(coalesce(p_plan.document ->> 'objective', ''));
begin
  select * into root from public.tasks where id = p_plan.root_task_id and project_id = p_plan.project_id;
  if found then
    return root;
  end if;
  select * into project from public.projects where id = p_plan.project_id;
  root := public.create_task_atomic(project.account_id, project.id, null, jsonb_build_object(
    'name', left('Piano · ' || coalesce(nullif(objective, ''), 'v' || p_plan.version), 500),
    'description', nullif(objective, '')));
  update public.project_plans set root_task_id = root.id where id = p_plan.id;
  return root;
end
$$;

-- Links a board task to every plan task of the phase (or to the one task)
-- that has none: the existing task the plan reuses, else a new one. Returns
-- the keys and tasks newly linked, in document order.
create function private.link_plan_phase_tasks(p_plan public.project_plans, p_phase_key text, p_task_key text)
returns table (task_key text, task_id uuid)
language plpgsql volatile security definer set search_path = ''
as $$
declare
  item record;
  task public.tasks;
  project public.projects;
  linked_ids uuid[];
begin
  select * into project from public.projects where id = p_plan.project_id;
  for item in select * from private.plan_tasks_in_order(p_plan) t
              where t.phase_key = p_phase_key and (p_task_key is null or t.task_key = p_task_key) loop
    continue when exists (select 1 from public.project_plan_tasks pt
                          where pt.plan_id = p_plan.id and pt.task_key = item.task_key and pt.task_id is not null);
    select * into task from public.tasks t
    where t.id = item.existing_task_id and t.project_id = project.id and t.archived_at is null;
    if not found then
      task := public.create_task_atomic(project.account_id, project.id, null, jsonb_build_object(
        'name', left(coalesce(nullif(btrim(item.title), ''), item.task_key), 500),
        'description', item.description,
        'start_date', private.iso_date_or_today(item.start_date),
        'end_date', greatest(private.iso_date_or_today(item.end_date), private.iso_date_or_today(item.start_date))));
    end if;
    insert into public.project_plan_tasks (plan_id, task_key, task_id, phase_key)
    values (p_plan.id, item.task_key, task.id, item.phase_key)
    on conflict on constraint project_plan_tasks_pkey do update set task_id = excluded.task_id,
      phase_key = excluded.phase_key;
    -- prerequisites already on the board become the task's dependencies
    select array_agg(pt.task_id) into linked_ids
    from jsonb_array_elements_text(item.depends_on) d(key)
    join public.project_plan_tasks pt on pt.plan_id = p_plan.id and pt.task_key = d.key and pt.task_id is not null;
    if linked_ids is not null and task.id <> all (linked_ids) then
      perform private.replace_task_dependencies(task, linked_ids);
    end if;
    task_key := item.task_key;
    task_id := task.id;
    return next;
  end loop;
end
$$;

-- Puts actions after the plan's current one; the first becomes current when
-- nothing is pending, running or failed.
create function private.queue_plan_actions(p_plan_id uuid, p_actions jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans;
  queue jsonb;
begin
  select * into plan from public.project_plans where id = p_plan_id for update;
  queue := plan.action_queue || p_actions;
  if jsonb_array_length(queue) = 0 or plan.action_status in ('pending', 'running', 'failed') then
    update public.project_plans set action_queue = queue, updated_at = now() where id = plan.id;
    return;
  end if;
  update public.project_plans
  set action = queue -> 0, action_queue = queue - 0, action_status = 'pending', claim_token = null,
      claimed_at = null, claimed_by = null, error = null, updated_at = now()
  where id = plan.id;
end
$$;

drop function public.request_project_plan_start(uuid, integer, text, text);

create function public.request_project_plan_start(p_plan_id uuid, p_expected_version integer, p_phase_key text,
                                                  p_task_key text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'write');
  project public.projects;
  root public.tasks;
  actions jsonb := '[]';
  linked record;
begin
  perform private.require_current_plan_version(plan, p_expected_version);
  if plan.status <> 'approved' then
    raise exception 'Il piano deve essere approvato prima di essere avviato.' using errcode = 'PJ022';
  end if;
  if not exists (select 1 from private.plan_tasks_in_order(plan) t
                 where t.phase_key = p_phase_key and (p_task_key is null or t.task_key = p_task_key)) then
    raise exception 'Fase o attività del piano non trovata.' using errcode = 'PJ025';
  end if;
  select * into project from public.projects where id = plan.project_id;
  root := private.plan_root_task(plan);
  if project.git_enabled and root.git_branch is null and not exists (
      select 1 from jsonb_array_elements(coalesce(plan.action, '[]'::jsonb) || plan.action_queue) a
      where a ->> 'kind' = 'prepare_branch' and a ->> 'task_id' = root.id::text) then
    actions := actions || jsonb_build_array(jsonb_build_object('kind', 'prepare_branch', 'task_id', root.id));
  end if;
  for linked in select * from private.link_plan_phase_tasks(plan, p_phase_key, p_task_key) loop
    actions := actions || jsonb_build_array(jsonb_build_object('kind', 'assign_task', 'task_id', linked.task_id,
                                                               'phase_key', p_phase_key));
  end loop;
  insert into public.project_plan_phases (plan_id, phase_key, status) values (plan.id, p_phase_key, 'active')
  on conflict (plan_id, phase_key) do update set status = case public.project_plan_phases.status
    when 'pending' then 'active' else public.project_plan_phases.status end, updated_at = now();
  update public.project_plans
  set start_requests = start_requests || jsonb_build_object(coalesce(p_task_key, p_phase_key),
                                                            jsonb_build_object('version', plan.version))
  where id = plan.id;
  perform private.queue_plan_actions(plan.id, actions);
end
$$;

create or replace function public.resume_project_plan_work(p_plan_id uuid, p_task_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans := private.require_plan(p_plan_id, 'write');
  link public.project_plan_tasks;
begin
  if plan.status <> 'approved' then
    raise exception 'Il piano deve essere approvato prima di essere avviato.' using errcode = 'PJ022';
  end if;
  if p_task_id is not null then
    select * into link from public.project_plan_tasks where plan_id = plan.id and task_id = p_task_id;
    if not found then
      raise exception 'Task non trovato.' using errcode = 'TK001';
    end if;
    update public.project_plan_tasks set assignment_error = null where plan_id = plan.id and task_key = link.task_key;
    if link.executor_agent_id is null and not exists (
        select 1 from jsonb_array_elements(coalesce(plan.action, '[]'::jsonb) || plan.action_queue) a
        where a ->> 'kind' = 'assign_task' and a ->> 'task_id' = p_task_id::text
          and (plan.action_status <> 'failed' or a is distinct from plan.action)) then
      perform private.queue_plan_actions(plan.id, jsonb_build_array(jsonb_build_object(
        'kind', 'assign_task', 'task_id', p_task_id, 'phase_key', link.phase_key)));
    end if;
  end if;
  -- a failed action is tried again
  update public.project_plans set action_status = 'pending', error = null, claim_token = null, claimed_at = null,
    claimed_by = null, updated_at = now()
  where id = plan.id and action_status = 'failed';
  perform private.queue_plan_actions(plan.id, '[]');
end
$$;

-- The worker's assignment of a plan task: the executor becomes the task's
-- agent; a refusal is kept on the task's link.
create function private.apply_plan_assignment(p_plan public.project_plans, p_report jsonb, p_error text)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks;
  executor uuid;
  reviewer uuid;
begin
  select * into task from public.tasks
  where id = (private.plan_task_json(p_plan, p_plan.action ->> 'task_id') ->> 'id')::uuid;
  if not found then
    return;
  end if;
  if p_error is null then
    begin
      executor := (p_report ->> 'executorAgentId')::uuid;
      reviewer := (p_report ->> 'reviewerAgentId')::uuid;
      perform private.replace_task_agents(task, array[executor]);
      update public.project_plan_tasks set executor_agent_id = executor, reviewer_agent_id = reviewer,
        assignment_error = null, assignment_attempts = assignment_attempts + 1
      where plan_id = p_plan.id and task_id = task.id;
      return;
    exception when others then
      p_error := 'Assegnazione non valida: esecutore e verificatore devono appartenere al catalogo disponibile.';
    end;
  end if;
  update public.project_plan_tasks set assignment_error = left(p_error, 2000),
    assignment_attempts = assignment_attempts + 1
  where plan_id = p_plan.id and task_id = task.id;
end
$$;

create or replace function public.finish_project_plan_action(p_plan_id uuid, p_token uuid, p_report jsonb,
                                                             p_error text)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  failure text := nullif(btrim(p_error), '');
  plan public.project_plans;
begin
  perform private.require_approved_user();
  update public.project_plans
  set action_status = case when failure is null then 'completed' else 'failed' end,
      report = p_report, error = failure, claim_token = null, claimed_at = null, updated_at = now()
  where id = p_plan_id and claim_token = p_token and action_status = 'running' and claimed_by = auth.uid()
  returning * into plan;
  if not found then
    return false;
  end if;
  if private.plan_action_kind(plan.action) = 'assign_task' then
    perform private.apply_plan_assignment(plan, p_report, failure);
  end if;
  if failure is null then
    perform private.queue_plan_actions(plan.id, '[]');
  end if;
  return true;
end
$$;

-- Saves the project's next plan version as a draft, while the newest one is
-- the version the caller read (null for the first).
create function public.save_project_plan_version(p_project_id uuid, p_document jsonb, p_planner_agent_id uuid,
                                                 p_note text, p_expected_version integer)
returns public.project_plans
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id, 'write', true);
  newest public.project_plans;
  saved public.project_plans;
begin
  if jsonb_typeof(p_document) is distinct from 'object' then
    raise exception 'Dati non validi: p_document.' using errcode = 'PJ008';
  end if;
  if jsonb_typeof(p_document -> 'phases') is distinct from 'array' or jsonb_array_length(p_document -> 'phases') = 0 then
    raise exception 'Il piano non contiene fasi.' using errcode = 'PJ026';
  end if;
  if p_planner_agent_id is not null and not exists (
      select 1 from public.agents where id = p_planner_agent_id and account_id = project.account_id) then
    raise exception 'Agente non trovato.' using errcode = 'TK005';
  end if;
  select * into newest from public.project_plans where project_id = project.id order by version desc limit 1 for update;
  if newest.version is distinct from p_expected_version then
    raise exception 'Il piano è stato modificato da un altro membro. Ricarica il piano.' using errcode = 'PJ009';
  end if;
  insert into public.project_plans (project_id, version, document, status, planner_agent_id, root_task_id,
                                    revision_note)
  values (project.id, coalesce(newest.version, 0) + 1, p_document, 'draft',
          coalesce(p_planner_agent_id, newest.planner_agent_id), newest.root_task_id, nullif(btrim(p_note), ''))
  returning * into saved;
  return saved;
end
$$;

revoke execute on function private.plan_tasks_in_order(public.project_plans), private.iso_date_or_today(text),
  private.plan_root_task(public.project_plans), private.link_plan_phase_tasks(public.project_plans, text, text),
  private.queue_plan_actions(uuid, jsonb), private.apply_plan_assignment(public.project_plans, jsonb, text)
  from public;
revoke execute on function public.request_project_plan_start(uuid, integer, text, text),
  public.save_project_plan_version(uuid, jsonb, uuid, text, integer) from public, anon;
grant execute on function public.request_project_plan_start(uuid, integer, text, text),
  public.save_project_plan_version(uuid, jsonb, uuid, text, integer) to authenticated, service_role;
