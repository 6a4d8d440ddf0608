-- The plan worker's lease. A plan names its planner agent and its root task
-- (whose branch is the plan's feature branch). The claim hands the worker
-- everything one action needs: the plan, the project's git and release
-- settings, and the action with its task, phase, root task and the criteria
-- people confirmed. Start and resume requests are the backend's to turn into
-- actions; only the worker's own kinds and the notices are handed out.
-- Keep-alive and finish answer false once the lease is no longer the
-- caller's, so the worker gives up instead of failing the scheduler.

alter table public.project_plans
  add column planner_agent_id uuid references public.agents (id) on delete set null,
  add column root_task_id uuid references public.tasks (id) on delete set null;

create function private.plan_action_kind(p_action jsonb) returns text
language sql immutable
as $$ select coalesce(p_action ->> 'kind', '') $$;

create function private.plan_claimable_kind(p_kind text) returns boolean
language sql immutable
as $$ select p_kind in ('assign_task', 'prepare_branch', 'integrate_task', 'phase_checkpoint',
                        'materialized', 'ready', 'completed') $$;

create function private.plan_task_json(p_plan public.project_plans, p_task_id text) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select to_jsonb(t) from public.tasks t
  where t.id = case when p_task_id ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
                    then p_task_id::uuid end
    and t.project_id = p_plan.project_id
$$;

create function private.plan_claim_json(p_plan public.project_plans) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object(
    'kind', private.plan_action_kind(p_plan.action),
    'token', p_plan.claim_token,
    'plan', jsonb_build_object('id', p_plan.id, 'project_id', p_plan.project_id, 'version', p_plan.version,
                               'planner_agent_id', p_plan.planner_agent_id, 'root_task_id', p_plan.root_task_id,
                               'document', p_plan.document),
    'project', jsonb_build_object('id', p.id, 'git_enabled', p.git_enabled,
                                  'git_conventions_enabled', p.git_conventions_enabled,
                                  'git_primary_branch', p.git_primary_branch, 'release_enabled', p.release_enabled,
                                  'changelog_enabled', p.changelog_enabled),
    'action', jsonb_build_object(
      'kind', private.plan_action_kind(p_plan.action),
      'task', private.plan_task_json(p_plan, p_plan.action ->> 'task_id'),
      'phase', (select phase from jsonb_array_elements(
                  case jsonb_typeof(p_plan.document -> 'phases') when 'array' then p_plan.document -> 'phases'
                  else '[]' end) phase
                where phase ->> 'key' = p_plan.action ->> 'phase_key' limit 1),
      'rootTask', private.plan_task_json(p_plan, p_plan.root_task_id::text),
      'humanOverrides', case jsonb_typeof(p_plan.action -> 'human_overrides')
                          when 'array' then p_plan.action -> 'human_overrides' else '[]' end))
  from public.projects p where p.id = p_plan.project_id
$$;

drop function public.claim_project_plan(uuid, uuid[]);
drop function public.heartbeat_project_plan(uuid, uuid);
drop function public.finish_project_plan_action(uuid, uuid, jsonb, text);

-- A notice is handed out once, without a lease: it only tells the worker
-- that the plan moved on.
create function public.claim_project_plan(p_account_id uuid, p_project_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  plan public.project_plans;
begin
  perform private.require_account_member(p_account_id);
  select pl.* into plan from public.project_plans pl
  join public.projects p on p.id = pl.project_id
  where p.account_id = p_account_id and (p_project_ids is null or pl.project_id = any (p_project_ids))
    and private.plan_claimable_kind(private.plan_action_kind(pl.action))
    and (pl.action_status = 'pending'
         or (pl.action_status = 'running' and pl.claimed_at < now() - private.lease_expiry()))
    and private.can_write_project(pl.project_id)
  order by pl.updated_at, pl.id
  limit 1
  for update of pl skip locked;
  if not found then
    return null;
  end if;
  if private.plan_action_kind(plan.action) in ('materialized', 'ready', 'completed') then
    update public.project_plans set action_status = 'completed', claim_token = null, claimed_at = null,
      claimed_by = auth.uid()
    where id = plan.id returning * into plan;
  else
    update public.project_plans set action_status = 'running', claim_token = gen_random_uuid(), claimed_at = now(),
      claimed_by = auth.uid(), error = null
    where id = plan.id returning * into plan;
  end if;
  return private.plan_claim_json(plan);
end
$$;

create function public.heartbeat_project_plan(p_plan_id uuid, p_token uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.project_plans set claimed_at = now()
  where id = p_plan_id and claim_token = p_token and action_status = 'running' and claimed_by = auth.uid();
  return found;
end
$$;

create function public.finish_project_plan_action(p_plan_id uuid, p_token uuid, p_report jsonb, p_error text)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.project_plans
  set action_status = case when nullif(btrim(p_error), '') is null then 'completed' else 'failed' end,
      report = p_report, error = nullif(btrim(p_error), ''), claim_token = null, claimed_at = null
  where id = p_plan_id and claim_token = p_token and action_status = 'running' and claimed_by = auth.uid();
  return found;
end
$$;

revoke execute on function private.plan_action_kind(jsonb), private.plan_claimable_kind(text),
  private.plan_task_json(public.project_plans, text), private.plan_claim_json(public.project_plans) from public;
revoke execute on function public.claim_project_plan(uuid, uuid[]), public.heartbeat_project_plan(uuid, uuid),
  public.finish_project_plan_action(uuid, uuid, jsonb, text) from public, anon;
grant execute on function public.claim_project_plan(uuid, uuid[]), public.heartbeat_project_plan(uuid, uuid),
  public.finish_project_plan_action(uuid, uuid, jsonb, text) to authenticated, service_role;
