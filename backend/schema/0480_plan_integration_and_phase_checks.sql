-- The plan's later actions. A plan task whose result was verified (the
-- tester's review passed, or a person approved its checklist by hand) is
-- queued for integration into the plan's feature branch; once every task of
-- a phase is integrated, the phase's check on the integrated result is
-- queued, with the criteria people approved by hand to be looked at again.
-- A phase check that finds no failed criterion verifies the phase; one that
-- does blocks it. When every phase of the plan is verified the plan is
-- ready for the final merge, which stays a person's, and the worker is told
-- so with a notice.
--
-- The plan worker's finish (finish_project_plan_action) settles the action;
-- the trigger on project_plans below carries the outcome over to the links,
-- the phases and the queue, so it holds however the finish is written. The
-- functions here are plpgsql: the action queue and the document's task list
-- they use are defined with the plan's start actions, later in the schema.

alter table public.project_plan_tasks
  -- when the task's verified result was last merged into the feature branch
  add column integrated_at timestamptz,
  -- {criteria: [checklist texts]} when a person approved the task's checklist by hand
  add column human_override jsonb;

-- Whether the plan holds an action of that kind for that key, current or queued.
create function private.plan_has_action(p_plan public.project_plans, p_kind text, p_field text, p_value text)
returns boolean
language plpgsql stable
as $$
begin
  return exists (select 1 from jsonb_array_elements(
                   case when p_plan.action is not null and p_plan.action_status in ('pending', 'running', 'failed')
                        then jsonb_build_array(p_plan.action) else '[]'::jsonb end || p_plan.action_queue) a
                 where a ->> 'kind' = p_kind and a ->> p_field = p_value);
end
$$;

-- Queues the integration of a verified task into every plan still at work
-- that links it (the plan's newest approved version). A task queued already
-- is not queued twice; its link waits for the new integration.
create function private.queue_plan_integration(p_task_id uuid, p_override jsonb) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  link record;
begin
  for link in
    select pt.plan_id, pt.task_key, pt.phase_key from public.project_plan_tasks pt
    join public.project_plans pl on pl.id = pt.plan_id
    where pt.task_id = p_task_id and pl.status in ('approved', 'active')
      and pl.root_task_id is distinct from p_task_id
      and not exists (select 1 from public.project_plans newer
                      where newer.project_id = pl.project_id and newer.version > pl.version
                        and newer.status in ('approved', 'active', 'ready', 'completed'))
  loop
    update public.project_plan_tasks set integrated_at = null, human_override = p_override
    where plan_id = link.plan_id and task_key = link.task_key;
    if not private.plan_has_action((select p from public.project_plans p where p.id = link.plan_id),
                                   'integrate_task', 'task_id', p_task_id::text) then
      perform private.queue_plan_actions(link.plan_id, jsonb_build_array(jsonb_build_object(
        'kind', 'integrate_task', 'task_id', p_task_id, 'phase_key', link.phase_key)));
    end if;
  end loop;
end
$$;

-- Whether every task of the phase, as the document lists it and as linked
-- (correction tasks included), has its verified result integrated.
create function private.plan_phase_integrated(p_plan public.project_plans, p_phase_key text) returns boolean
language plpgsql stable security definer set search_path = ''
as $$
begin
  return exists (select 1 from public.project_plan_tasks pt
                 where pt.plan_id = p_plan.id and pt.phase_key = p_phase_key and pt.task_id is not null)
     and not exists (select 1 from private.plan_tasks_in_order(p_plan) doc
                     where doc.phase_key = p_phase_key
                       and not exists (select 1 from public.project_plan_tasks pt
                                       where pt.plan_id = p_plan.id and pt.task_key = doc.task_key
                                         and pt.task_id is not null))
     and not exists (select 1 from public.project_plan_tasks pt
                     join public.tasks t on t.id = pt.task_id
                     where pt.plan_id = p_plan.id and pt.phase_key = p_phase_key
                       and t.archived_at is null and pt.integrated_at is null);
end
$$;

-- A finished integration marks its link; the phase's check follows when
-- the phase is wholly integrated and not verified yet.
create function private.plan_task_integrated(p_plan public.project_plans) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  phase text := p_plan.action ->> 'phase_key';
begin
  update public.project_plan_tasks set integrated_at = now()
  where plan_id = p_plan.id and task_id::text = p_plan.action ->> 'task_id';
  if phase is null or not private.plan_phase_integrated(p_plan, phase)
     or private.plan_has_action(p_plan, 'phase_checkpoint', 'phase_key', phase)
     or exists (select 1 from public.project_plan_phases ph
                where ph.plan_id = p_plan.id and ph.phase_key = phase
                  and ph.status = 'verified') then
    return;
  end if;
  perform private.queue_plan_actions(p_plan.id, jsonb_build_array(jsonb_build_object(
    'kind', 'phase_checkpoint', 'phase_key', phase,
    'human_overrides', (select coalesce(jsonb_agg(pt.human_override order by pt.created_at, pt.task_key), '[]')
                        from public.project_plan_tasks pt
                        where pt.plan_id = p_plan.id and pt.phase_key = phase
                          and pt.human_override is not null))));
end
$$;

-- A finished phase check: verified when it checked criteria and none
-- failed, else blocked (a check that could not run blocks it too, with its
-- error). The last
-- verified phase makes the plan ready for the final merge.
create function private.plan_phase_checked(p_plan public.project_plans) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  phase text := p_plan.action ->> 'phase_key';
  checks jsonb := case jsonb_typeof(p_plan.report -> 'checks') when 'array' then p_plan.report -> 'checks' else '[]' end;
  failed boolean := p_plan.action_status = 'failed' or jsonb_array_length(checks) = 0
                    or exists (select 1 from jsonb_array_elements(checks) c where c ->> 'status' = 'failed');
  report jsonb := case when jsonb_typeof(p_plan.report) = 'object'
                       then p_plan.report || jsonb_build_object('planVersion', p_plan.version,
                                                                'humanOverrides', coalesce(p_plan.action -> 'human_overrides', '[]'))
                  end;
begin
  if phase is null then
    return;
  end if;
  insert into public.project_plan_phases (plan_id, phase_key, status, report, error)
  values (p_plan.id, phase, case when failed then 'blocked' else 'verified' end, report,
          case when p_plan.action_status = 'failed' then p_plan.error
               when failed then left(p_plan.report ->> 'summary', 2000) end)
  on conflict on constraint project_plan_phases_pkey do update
    set status = excluded.status, report = coalesce(excluded.report, public.project_plan_phases.report),
        error = excluded.error;
  if failed or exists (select 1 from jsonb_array_elements(case jsonb_typeof(p_plan.document -> 'phases')
                                                            when 'array' then p_plan.document -> 'phases'
                                                            else '[]' end) listed
                       where not exists (select 1 from public.project_plan_phases ph
                                         where ph.plan_id = p_plan.id and ph.phase_key = listed ->> 'key'
                                           and ph.status = 'verified')) then
    return;
  end if;
  update public.project_plans set status = 'ready' where id = p_plan.id and status in ('approved', 'active');
  perform private.queue_plan_actions(p_plan.id, '[{"kind": "ready"}]');
end
$$;

create function private.plan_action_settled() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
begin
  case private.plan_action_kind(new.action)
    when 'integrate_task' then
      if new.action_status = 'completed' then
        perform private.plan_task_integrated(new);
      end if;
    when 'phase_checkpoint' then
      perform private.plan_phase_checked(new);
    else
      null;
  end case;
  return null;
end
$$;

create trigger project_plans_action_settled after update of action_status on public.project_plans
  for each row when (old.action_status = 'running' and new.action_status in ('completed', 'failed'))
  execute function private.plan_action_settled();

create function private.plan_task_review_passed() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.queue_plan_integration(new.task_id, null);
  return null;
end
$$;

create trigger office_task_reviews_plan_integration after update of status on public.office_task_reviews
  for each row when (new.status = 'passed' and old.status is distinct from 'passed')
  execute function private.plan_task_review_passed();

create function private.plan_task_approved_by_hand() returns trigger
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.queue_plan_integration(new.task_id, (
    select jsonb_build_object('criteria', coalesce(jsonb_agg(item ->> 'text') filter (where item ->> 'text' <> ''), '[]'))
    from public.tasks t,
         jsonb_array_elements(case jsonb_typeof(t.review_checklist) when 'array' then t.review_checklist
                              else '[]' end) item
    where t.id = new.task_id));
  return null;
end
$$;

create trigger task_activity_events_plan_integration after insert on public.task_activity_events
  for each row when (new.event_type = 'review_completed' and new.after_data ->> 'decision' = 'manual')
  execute function private.plan_task_approved_by_hand();

revoke execute on function private.plan_has_action(public.project_plans, text, text, text),
  private.queue_plan_integration(uuid, jsonb), private.plan_phase_integrated(public.project_plans, text),
  private.plan_task_integrated(public.project_plans), private.plan_phase_checked(public.project_plans),
  private.plan_action_settled(), private.plan_task_review_passed(), private.plan_task_approved_by_hand()
  from public;
