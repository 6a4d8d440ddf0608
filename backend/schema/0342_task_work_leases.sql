-- Work leases through which members' computers take agent work on tasks:
-- the execution of a queued task, the preparation of its acceptance
-- criteria, and the review of its result.
--
-- Each task has at most one row in office_task_reviews, holding two leases:
-- the execution lease (execution_token) and the phase lease (claim_token,
-- for the preparation or the review, one at a time). A claim hands out a
-- fresh token only through one conditional upsert on that row, so of two
-- computers claiming at once exactly one gets it. Renewals and closing calls
-- are conditional updates on the token: touching no row answers false, and
-- the holder gives the work up. A lease not renewed within
-- private.work_lease_ttl() may be claimed by another computer.

create table public.office_task_reviews (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  -- whose computer took the execution last
  user_id uuid references auth.users (id) on delete set null,
  tester_agent_id uuid references public.agents (id) on delete set null,
  executor_agent_id uuid references public.agents (id) on delete set null,
  instruction text,
  -- the review of the current revision
  status text not null default 'idle' check (status in ('idle', 'pending', 'running', 'passed', 'failed')),
  report jsonb,
  revision integer not null default 0,
  error text,
  review_attempts integer not null default 0,
  -- the phase lease
  phase text check (phase in ('preparation', 'review')),
  claim_token uuid,
  claimed_at timestamptz,
  preparation_revision integer not null default 0,
  preparation_attempts integer not null default 0,
  -- the execution lease
  execution_state text check (execution_state in ('queued', 'running', 'blocked', 'completed', 'failed')),
  execution_token uuid,
  execution_claimed_at timestamptz,
  execution_attempts integer not null default 0,
  blocked_dependency_id uuid references public.tasks (id) on delete set null,
  dependency_ref text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  check ((phase is null) = (claim_token is null)),
  check ((execution_state in ('running', 'blocked')) = (execution_token is not null))
);
create index office_task_reviews_account_idx on public.office_task_reviews (account_id, user_id, execution_state);
create index office_task_reviews_project_idx on public.office_task_reviews (project_id);

create trigger office_task_reviews_touch before update on public.office_task_reviews
  for each row execute function private.touch_updated_at();

-- Rows change only through the procedures below.
revoke all on public.office_task_reviews from anon, authenticated;
grant select on public.office_task_reviews to authenticated;
grant all on public.office_task_reviews to service_role;
create policy office_task_reviews_read on public.office_task_reviews for select to authenticated
  using (private.can_read_project(project_id));

-- Which tasks autonomy may take ----------------------------------------------------------

-- The agent role of the board column the task is in.
create function private.task_column_role(p_task public.tasks) returns text
language sql stable security definer set search_path = ''
as $$
  select c.agent_role
  from public.account_columns c
  join public.projects p on p.account_id = c.account_id
  where p.id = p_task.project_id and c.key = p_task.status
$$;

-- Whether the caller's autonomy may work on the task: an active task in a
-- project the caller works in with autopilot on, with an agent assigned (the
-- persona aside), and assigned to the caller or to no person at all.
create function private.autonomy_may_take(p_task public.tasks, p_account_id uuid, p_role text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select p_task.archived_at is null
     and private.task_column_role(p_task) = p_role
     and p_task.account_id = p_account_id
     and p_task.work_context <> 'personal'
     and private.can_write_project(p_task.project_id)
     and exists (select 1 from public.office_autonomy_rules r
                 where r.account_id = p_account_id and r.user_id = auth.uid()
                   and r.project_id = p_task.project_id and r.enabled)
     and exists (select 1 from public.task_agent_assignees ta join public.agents a on a.id = ta.agent_id
                 where ta.task_id = p_task.id and not a.is_tobbin)
     and (exists (select 1 from public.task_assignees tu where tu.task_id = p_task.id and tu.user_id = auth.uid())
          or not exists (select 1 from public.task_assignees tu where tu.task_id = p_task.id))
$$;

create function private.checklist_is_empty(p_checklist jsonb) returns boolean
language sql immutable
as $$ select p_checklist is null or jsonb_typeof(p_checklist) <> 'array' or jsonb_array_length(p_checklist) = 0 $$;

-- The people's comments of a task, oldest first (agents' comments left out).
create function private.task_human_comments(p_task_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select coalesce(jsonb_agg(jsonb_build_object(
           'id', c.id, 'author_user_id', c.author_user_id, 'content', c.content, 'created_at', c.created_at)
         order by c.created_at, c.id), '[]')
  from public.task_comments c
  where c.task_id = p_task_id and c.deleted_at is null and c.author_user_id is not null
    and c.author_agent_id is null
$$;

create function private.tester_for(p_task public.tasks, p_account_id uuid) returns uuid
language sql stable security definer set search_path = ''
as $$
  select r.tester_agent_id from public.office_autonomy_rules r
  where r.account_id = p_account_id and r.user_id = auth.uid() and r.project_id = p_task.project_id
$$;

-- Execution lease ----------------------------------------------------------------------

-- A task that is free to execute: no live execution, not parked on a
-- dependency, and execution attempts left.
create function private.execution_is_free(p_row public.office_task_reviews) returns boolean
language sql stable
as $$
  select p_row.task_id is null
      or (p_row.execution_attempts < 3
          and (coalesce(p_row.execution_state, 'queued') in ('queued', 'completed', 'failed')
               or (p_row.execution_state = 'running'
                   and p_row.execution_claimed_at < now() - private.work_lease_ttl())))
$$;

-- Takes the execution lease of one task, atomically; the row, or null when
-- another caller holds it. Autonomy (p_by_hand false) also leaves alone a
-- task parked on a dependency or out of attempts; a run by hand does not.
create function private.take_execution(p_task public.tasks, p_tester uuid, p_by_hand boolean)
returns public.office_task_reviews
language plpgsql volatile security definer set search_path = ''
as $$
declare
  taken public.office_task_reviews;
begin
  insert into public.office_task_reviews as r
    (task_id, project_id, account_id, user_id, tester_agent_id, execution_state, execution_token, execution_claimed_at)
  values (p_task.id, p_task.project_id, p_task.account_id, auth.uid(), p_tester, 'running', gen_random_uuid(), now())
  on conflict (task_id) do update
    set project_id = excluded.project_id, user_id = excluded.user_id,
        tester_agent_id = coalesce(r.tester_agent_id, excluded.tester_agent_id),
        execution_state = 'running', execution_token = excluded.execution_token, execution_claimed_at = now(),
        blocked_dependency_id = null, error = null
    where (r.execution_state is distinct from 'running' or r.execution_claimed_at < now() - private.work_lease_ttl())
      and (p_by_hand or (r.execution_attempts < 3 and r.execution_state is distinct from 'blocked'))
  returning * into taken;
  return taken;
end
$$;

create function private.execution_claim(p_row public.office_task_reviews) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object(
    'task_id', p_row.task_id, 'project_id', p_row.project_id, 'execution_token', p_row.execution_token,
    'executor_agent_id', p_row.executor_agent_id, 'tester_agent_id', p_row.tester_agent_id,
    'task', (select to_jsonb(t) from public.tasks t where t.id = p_row.task_id),
    'report', p_row.report, 'comments', private.task_human_comments(p_row.task_id),
    'instruction', p_row.instruction, 'dependency_ref', p_row.dependency_ref,
    'execution_attempts', p_row.execution_attempts, 'review_attempts', p_row.review_attempts)
$$;

create function public.office_claim_task_execution(p_account_id uuid, p_project_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  candidate public.tasks;
  taken public.office_task_reviews;
begin
  perform private.require_account_member(p_account_id);
  for candidate in
    select t.* from public.tasks t
    left join public.office_task_reviews r on r.task_id = t.id
    where t.project_id = any (coalesce(p_project_ids, '{}'))
      and not private.checklist_is_empty(t.review_checklist)
      and private.execution_is_free(r)
      and private.autonomy_may_take(t, p_account_id, 'queue')
    order by t.sort_order, t.created_at, t.id
    limit 25
  loop
    taken := private.take_execution(candidate, private.tester_for(candidate, p_account_id), false);
    if taken.task_id is not null then
      return private.execution_claim(taken);
    end if;
  end loop;
  return null;
end
$$;

-- A run started by hand takes the execution lease too, so that no autonomy
-- run starts the same task meanwhile. While another computer holds a live
-- lease the run is refused rather than run twice.
create function public.office_claim_manual_task_execution(p_task_id uuid) returns uuid
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_task_id, 'write');
  taken public.office_task_reviews;
begin
  taken := private.take_execution(task, null, true);
  if taken.task_id is null then
    raise exception using message = 'Il task è già in esecuzione su un altro computer.', errcode = 'AG008';
  end if;
  return taken.execution_token;
end
$$;

create function public.office_heartbeat_task_execution(p_task_id uuid, p_token uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.office_task_reviews set execution_claimed_at = now()
  where task_id = p_task_id and execution_token = p_token and execution_state = 'running';
  return found;
end
$$;

-- Closes the execution. A failure before the executor was dispatched does
-- not use up one of the task's attempts. A success starts a new revision,
-- which the review then checks.
create function public.office_finish_task_execution(
  p_task_id uuid, p_token uuid, p_success boolean, p_error text, p_before_dispatch boolean
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.office_task_reviews set
    execution_state = case when p_success then 'completed' else 'failed' end,
    execution_token = null, execution_claimed_at = null,
    execution_attempts = execution_attempts + case when coalesce(p_before_dispatch, false) then 0 else 1 end,
    error = case when p_success then null else left(p_error, 10000) end,
    revision = revision + case when p_success then 1 else 0 end,
    status = case when p_success then 'pending' else status end
  where task_id = p_task_id and execution_token = p_token and execution_state = 'running';
  return found;
end
$$;

-- Parks the execution until a dependency of the task is ready; the parked
-- token is what office_resume_task_dependency takes.
create function public.office_wait_for_dependency(p_task_id uuid, p_token uuid, p_dependency_id uuid)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.office_task_reviews set
    execution_state = 'blocked', blocked_dependency_id = p_dependency_id, execution_claimed_at = null
  where task_id = p_task_id and execution_token = p_token and execution_state = 'running'
    and exists (select 1 from public.task_dependencies d
                where d.task_id = p_task_id and d.depends_on_task_id = p_dependency_id);
  return found;
end
$$;

-- Puts a parked execution back in the queue, with the dependency's branch or
-- commit as its reference. Only the computer's user who parked it resumes it.
create function public.office_resume_task_dependency(
  p_task_id uuid, p_token uuid, p_dependency_id uuid, p_ref text
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
begin
  update public.office_task_reviews set
    execution_state = 'queued', execution_token = null, blocked_dependency_id = null,
    dependency_ref = nullif(btrim(coalesce(p_ref, '')), '')
  where task_id = p_task_id and execution_token = p_token and execution_state = 'blocked'
    and blocked_dependency_id = p_dependency_id and user_id = caller;
  return found;
end
$$;

-- Phase leases: preparation and review ---------------------------------------------------

-- Takes the phase lease of one task for the given phase, atomically.
create function private.take_phase(p_task public.tasks, p_account_id uuid, p_phase text, p_tester uuid)
returns public.office_task_reviews
language plpgsql volatile security definer set search_path = ''
as $$
declare
  taken public.office_task_reviews;
begin
  insert into public.office_task_reviews as r
    (task_id, project_id, account_id, tester_agent_id, phase, claim_token, claimed_at, status)
  values (p_task.id, p_task.project_id, p_account_id, p_tester, p_phase, gen_random_uuid(), now(),
          case when p_phase = 'review' then 'running' else 'idle' end)
  on conflict (task_id) do update
    set project_id = excluded.project_id, phase = p_phase, claim_token = excluded.claim_token, claimed_at = now(),
        tester_agent_id = coalesce(r.tester_agent_id, excluded.tester_agent_id),
        status = case when p_phase = 'review' then 'running' else r.status end
    where (r.phase is null or r.claimed_at < now() - private.work_lease_ttl())
      and case p_phase
            when 'preparation' then r.preparation_attempts < 3
            else r.review_attempts < 3 and r.status in ('pending', 'running')
          end
  returning * into taken;
  return taken;
end
$$;

create function public.office_claim_task_preparation(p_account_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  candidate public.tasks;
  taken public.office_task_reviews;
begin
  perform private.require_account_member(p_account_id);
  for candidate in
    select t.* from public.tasks t
    join public.projects p on p.id = t.project_id and p.account_id = p_account_id
    left join public.office_task_reviews r on r.task_id = t.id
    where private.checklist_is_empty(t.review_checklist)
      and (r.task_id is null
           or (r.preparation_attempts < 3 and (r.phase is null or r.claimed_at < now() - private.work_lease_ttl())))
      and private.autonomy_may_take(t, p_account_id, 'queue')
    order by t.sort_order, t.created_at, t.id
    limit 25
  loop
    taken := private.take_phase(candidate, p_account_id, 'preparation', null);
    if taken.task_id is not null then
      return jsonb_build_object(
        'task_id', taken.task_id, 'project_id', taken.project_id, 'claim_token', taken.claim_token,
        'preparation_revision', taken.preparation_revision,
        'task', jsonb_build_object('name', candidate.name, 'description', candidate.description,
                                   'review_checklist', candidate.review_checklist),
        'comments', private.task_human_comments(taken.task_id));
    end if;
  end loop;
  return null;
end
$$;

-- The checklist items as the task stores them: new criteria, unticked.
create function private.new_checklist(p_checklist jsonb) returns jsonb
language plpgsql immutable
as $$
begin
  if jsonb_typeof(p_checklist) is distinct from 'array'
     or jsonb_array_length(p_checklist) not between 1 and 40
     or exists (select 1 from jsonb_array_elements(p_checklist) e
                where jsonb_typeof(e) <> 'string' or length(btrim(e #>> '{}')) not between 1 and 500) then
    raise exception using message = 'Criteri di accettazione non validi.', errcode = 'AG009';
  end if;
  return (select jsonb_agg(jsonb_build_object('id', gen_random_uuid(), 'text', btrim(e #>> '{}'), 'checked', false)
                           order by ord)
          from jsonb_array_elements(p_checklist) with ordinality as items(e, ord));
end
$$;

-- Stores the prepared criteria while the lease holds, the task has not been
-- changed since the claim, and it still has no criteria of its own. Answers
-- whether they were stored; the lease ends either way.
create function public.office_complete_task_preparation(
  p_task_id uuid, p_token uuid, p_revision integer, p_checklist jsonb
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  checklist jsonb := private.new_checklist(p_checklist);
  lease public.office_task_reviews;
begin
  perform private.require_approved_user();
  update public.office_task_reviews set phase = null, claim_token = null, claimed_at = null, error = null
  where task_id = p_task_id and claim_token = p_token and phase = 'preparation'
  returning * into lease;
  if lease.task_id is null then
    return false;
  end if;
  if lease.preparation_revision is distinct from p_revision then
    return false;
  end if;
  update public.tasks set review_checklist = checklist
  where id = p_task_id and private.checklist_is_empty(review_checklist);
  return found;
end
$$;

create function public.office_claim_task_review(p_account_id uuid, p_project_ids uuid[]) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  candidate public.tasks;
  taken public.office_task_reviews;
begin
  perform private.require_account_member(p_account_id);
  for candidate in
    select t.* from public.tasks t
    join public.office_task_reviews r on r.task_id = t.id
    where t.project_id = any (coalesce(p_project_ids, '{}'))
      and r.status in ('pending', 'running') and r.review_attempts < 3
      and (r.phase is null or r.claimed_at < now() - private.work_lease_ttl())
      and coalesce(r.tester_agent_id, private.tester_for(t, p_account_id)) is not null
      and private.autonomy_may_take(t, p_account_id, 'review')
    order by r.updated_at, t.id
    limit 25
  loop
    taken := private.take_phase(candidate, p_account_id, 'review', private.tester_for(candidate, p_account_id));
    if taken.task_id is not null then
      return jsonb_build_object(
        'task_id', taken.task_id, 'project_id', taken.project_id, 'claim_token', taken.claim_token,
        'tester_agent_id', taken.tester_agent_id, 'revision', taken.revision,
        'task', jsonb_build_object(
          'name', candidate.name, 'description', candidate.description,
          'git_branch', candidate.git_branch, 'git_base_branch', candidate.git_base_branch,
          'git_base_commit', candidate.git_base_commit, 'git_head_commit', candidate.git_head_commit,
          'review_checklist', candidate.review_checklist));
    end if;
  end loop;
  return null;
end
$$;

-- Stores the tester's report while the lease holds and the task is still at
-- the revision that was reviewed; the review passes when every check passed.
create function public.office_complete_task_review(
  p_task_id uuid, p_token uuid, p_revision integer, p_report jsonb
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  passed boolean;
  applied boolean;
begin
  perform private.require_approved_user();
  if jsonb_typeof(p_report) is distinct from 'object' or jsonb_typeof(p_report -> 'checks') is distinct from 'array' then
    raise exception using message = 'Report della verifica non valido.', errcode = 'AG009';
  end if;
  passed := jsonb_array_length(p_report -> 'checks') > 0
        and not exists (select 1 from jsonb_array_elements(p_report -> 'checks') c
                        where c ->> 'status' is distinct from 'passed');
  update public.office_task_reviews set
    phase = null, claim_token = null, claimed_at = null, error = null,
    status = case when revision = p_revision then (case when passed then 'passed' else 'failed' end) else 'pending' end,
    report = case when revision = p_revision then p_report else report end,
    review_attempts = review_attempts + case when revision = p_revision then 1 else 0 end
  where task_id = p_task_id and claim_token = p_token and phase = 'review'
  returning revision = p_revision into applied;
  return coalesce(applied, false);
end
$$;

create function public.office_heartbeat_task_phase(p_task_id uuid, p_token uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  update public.office_task_reviews set claimed_at = now()
  where task_id = p_task_id and claim_token = p_token and phase is not null;
  return found;
end
$$;

-- Ends a preparation or review that failed; the attempt counts, and a review
-- goes back to waiting for the next tester.
create function public.office_fail_task_phase(p_task_id uuid, p_token uuid, p_phase text, p_error text)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  if p_phase is null or p_phase not in ('preparation', 'review') then
    raise exception using message = 'Fase non valida.', errcode = 'AG009';
  end if;
  update public.office_task_reviews set
    phase = null, claim_token = null, claimed_at = null, error = left(p_error, 2000),
    preparation_attempts = preparation_attempts + case when p_phase = 'preparation' then 1 else 0 end,
    review_attempts = review_attempts + case when p_phase = 'review' then 1 else 0 end,
    status = case when p_phase = 'review' then 'pending' else status end
  where task_id = p_task_id and claim_token = p_token and phase = p_phase;
  return found;
end
$$;

revoke execute on all functions in schema private from public;
select private.open_to_members('office_claim_task_execution(uuid, uuid[])', 'office_claim_manual_task_execution(uuid)',
    'office_heartbeat_task_execution(uuid, uuid)', 'office_finish_task_execution(uuid, uuid, boolean, text, boolean)',
    'office_wait_for_dependency(uuid, uuid, uuid)', 'office_resume_task_dependency(uuid, uuid, uuid, text)',
    'office_claim_task_preparation(uuid)', 'office_complete_task_preparation(uuid, uuid, integer, jsonb)',
    'office_claim_task_review(uuid, uuid[])', 'office_complete_task_review(uuid, uuid, integer, jsonb)',
    'office_heartbeat_task_phase(uuid, uuid)', 'office_fail_task_phase(uuid, uuid, text, text)');
