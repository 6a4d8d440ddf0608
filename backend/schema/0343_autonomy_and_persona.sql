-- The assistant persona's records (chat, jobs, alerts, missions, state, task
-- defaults, requests for help) and the autonomy actions it prepares.
--
-- Persona records are each user's own within an account: only that user
-- reads and writes them. Requests for help are seen by the account's
-- members who work in their project.

create table public.office_brain_messages (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete set null,
  role text not null check (role in ('user', 'assistant')),
  content text not null default '',
  -- the actions an assistant message proposes, by position
  actions jsonb not null default '[]' check (jsonb_typeof(actions) = 'array'),
  created_at timestamptz not null default now()
);
create index office_brain_messages_user_idx on public.office_brain_messages (account_id, user_id, created_at, id);

create table public.office_brain_jobs (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete set null,
  kind text not null check (length(kind) between 1 and 100),
  status text not null default 'pending'
    check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  payload jsonb,
  error text,
  message_id uuid references public.office_brain_messages (id) on delete set null,
  captured_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index office_brain_jobs_user_idx on public.office_brain_jobs (account_id, user_id, kind, created_at desc);

create table public.office_brain_alerts (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  key text not null check (length(key) between 1 and 300),
  payload jsonb,
  read_at timestamptz,
  resolved_at timestamptz,
  created_at timestamptz not null default now(),
  primary key (account_id, user_id, key)
);

create table public.office_brain_missions (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete set null,
  goal text not null check (length(btrim(goal)) between 1 and 4000),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index office_brain_missions_user_idx on public.office_brain_missions (account_id, user_id);

create table public.office_brain_state (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  last_seen_at timestamptz,
  last_briefed_at timestamptz,
  timezone text check (length(timezone) between 1 and 100),
  updated_at timestamptz not null default now(),
  primary key (account_id, user_id)
);

create table public.office_brain_task_defaults (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  -- a member or an agent of the account
  assignee_id uuid,
  updated_at timestamptz not null default now(),
  primary key (account_id, user_id)
);

create table public.office_brain_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete cascade,
  task_id uuid references public.tasks (id) on delete cascade,
  recipient_id uuid not null references auth.users (id) on delete cascade,
  content text not null check (length(btrim(content)) between 1 and 4000),
  resolved_at timestamptz,
  created_at timestamptz not null default now()
);
create index office_brain_requests_account_idx on public.office_brain_requests (account_id, created_at);

create table public.office_brain_action_results (
  message_id uuid not null references public.office_brain_messages (id) on delete cascade,
  action_index integer not null check (action_index >= 0),
  result jsonb not null,
  created_at timestamptz not null default now(),
  primary key (message_id, action_index)
);

create table public.office_autonomy_actions (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  message_id uuid references public.office_brain_messages (id) on delete set null,
  project_id uuid references public.projects (id) on delete cascade,
  status text not null default 'prepared'
    check (status in ('prepared', 'ready', 'running', 'completed', 'failed')),
  run_status text,
  approved boolean not null default false,
  execution text,
  action jsonb not null check (jsonb_typeof(action) = 'object'),
  claim_token uuid,
  claimed_at timestamptz,
  result jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  check ((status = 'running') = (claim_token is not null))
);
create index office_autonomy_actions_user_idx on public.office_autonomy_actions (account_id, user_id, status, created_at);
create index office_autonomy_actions_message_idx on public.office_autonomy_actions (message_id);

-- What the owner may do to an action directly: approve a prepared one (or
-- drop it), and, while it runs, renew its lease and record its outcome. The
-- lease time is the server's, whatever the caller's clock says.
create function private.check_autonomy_action_change() returns trigger
language plpgsql
as $$
begin
  if current_user not in ('anon', 'authenticated') then
    return new;
  end if;
  if new.claimed_at is distinct from old.claimed_at then
    new.claimed_at := now();
  end if;
  if not ((old.status = 'prepared' and new.status = 'prepared' and new.claimed_at is not distinct from old.claimed_at)
          or (old.status = 'prepared' and new.status = 'ready' and new.approved)
          or (old.status = 'prepared' and new.status = 'failed' and not new.approved)
          or (old.status = 'running' and new.status in ('running', 'completed', 'failed'))) then
    raise exception using message = 'Questa azione non può più essere modificata.', errcode = '42501';
  end if;
  if new.status <> 'running' and old.status = 'running' then
    new.claim_token := null;
  end if;
  return new;
end
$$;

create trigger office_autonomy_actions_check_change before update on public.office_autonomy_actions
  for each row execute function private.check_autonomy_action_change();

-- A default assignee is a member or an agent of the account.
create function private.check_brain_task_default() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.assignee_id is not null
     and not exists (select 1 from public.account_members where account_id = new.account_id and user_id = new.assignee_id)
     and not exists (select 1 from public.agents where account_id = new.account_id and id = new.assignee_id) then
    raise exception using message = 'L''assegnatario non fa parte dell''account.', errcode = 'AG007';
  end if;
  return new;
end
$$;

create trigger office_brain_task_defaults_check before insert or update on public.office_brain_task_defaults
  for each row execute function private.check_brain_task_default();

create trigger office_brain_jobs_touch before update on public.office_brain_jobs
  for each row execute function private.touch_updated_at();
create trigger office_brain_missions_touch before update on public.office_brain_missions
  for each row execute function private.touch_updated_at();
create trigger office_brain_state_touch before update on public.office_brain_state
  for each row execute function private.touch_updated_at();
create trigger office_brain_task_defaults_touch before update on public.office_brain_task_defaults
  for each row execute function private.touch_updated_at();
create trigger office_autonomy_actions_touch before update on public.office_autonomy_actions
  for each row execute function private.touch_updated_at();

-- Privileges and policies ----------------------------------------------------------------

revoke all on public.office_brain_messages, public.office_brain_jobs, public.office_brain_alerts,
  public.office_brain_missions, public.office_brain_state, public.office_brain_task_defaults,
  public.office_brain_requests, public.office_brain_action_results, public.office_autonomy_actions
  from anon, authenticated;
grant all on public.office_brain_messages, public.office_brain_jobs, public.office_brain_alerts,
  public.office_brain_missions, public.office_brain_state, public.office_brain_task_defaults,
  public.office_brain_requests, public.office_brain_action_results, public.office_autonomy_actions
  to service_role;

grant select, delete on public.office_brain_messages to authenticated;
grant select on public.office_brain_jobs, public.office_brain_action_results, public.office_brain_requests
  to authenticated;
grant select on public.office_brain_alerts to authenticated;
grant update (read_at) on public.office_brain_alerts to authenticated;
grant select, insert on public.office_brain_missions to authenticated;
grant update (goal, project_id) on public.office_brain_missions to authenticated;
grant select, insert on public.office_brain_state, public.office_brain_task_defaults to authenticated;
grant update (last_seen_at, last_briefed_at, timezone) on public.office_brain_state to authenticated;
grant update (assignee_id) on public.office_brain_task_defaults to authenticated;
grant select on public.office_autonomy_actions to authenticated;
grant update (approved, status, run_status, result, claimed_at) on public.office_autonomy_actions to authenticated;

-- The caller's own persona rows in an account they belong to.
create function private.is_own_persona_row(p_account_id uuid, p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$ select p_user_id = auth.uid() and private.is_account_member(p_account_id) $$;

do $$
declare
  owned text;
begin
  foreach owned in array array['office_brain_messages', 'office_brain_jobs', 'office_brain_alerts',
    'office_brain_missions', 'office_brain_state', 'office_brain_task_defaults', 'office_autonomy_actions'] loop
    execute format($p$create policy %1$s_own on public.%1$I for all to authenticated
      using (private.is_own_persona_row(account_id, user_id))
      with check (private.is_own_persona_row(account_id, user_id))$p$, owned);
  end loop;
end
$$;

-- A mission's project lies in its account.
create function private.check_brain_project() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.project_id is not null
     and not exists (select 1 from public.projects where id = new.project_id and account_id = new.account_id) then
    raise exception using message = 'Il progetto non appartiene all''account.', errcode = 'AG006';
  end if;
  return new;
end
$$;

create trigger office_brain_missions_check_project before insert or update on public.office_brain_missions
  for each row execute function private.check_brain_project();

create policy office_brain_action_results_own on public.office_brain_action_results for select to authenticated
  using (exists (select 1 from public.office_brain_messages m
                 where m.id = message_id and private.is_own_persona_row(m.account_id, m.user_id)));

create policy office_brain_requests_read on public.office_brain_requests for select to authenticated
  using (private.is_account_member(account_id)
         and (user_id = auth.uid() or recipient_id = auth.uid()
              or project_id is null or private.can_read_project(project_id)));

-- Autonomy action leases -------------------------------------------------------------------

-- Hands the caller's next approved action (or one whose lease lapsed) a new
-- lease, atomically: concurrent callers skip a row another one is taking.
create function private.claim_autonomy_action(p_account_id uuid, p_created_task boolean) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  taken public.office_autonomy_actions;
begin
  update public.office_autonomy_actions a set
    status = 'running', run_status = 'running', claim_token = gen_random_uuid(), claimed_at = now()
  where a.id = (
      select c.id from public.office_autonomy_actions c
      where c.account_id = p_account_id and c.user_id = caller and c.approved
        and (c.execution is not distinct from 'created_task') = p_created_task
        and (c.status = 'ready' or (c.status = 'running' and c.claimed_at < now() - private.work_lease_ttl()))
      order by c.created_at, c.id
      limit 1
      for update skip locked)
    and a.approved
    and (a.status = 'ready' or (a.status = 'running' and a.claimed_at < now() - private.work_lease_ttl()))
  returning * into taken;
  return case when taken.id is null then null else to_jsonb(taken) end;
end
$$;

create function public.office_autonomy_claim(p_account_id uuid) returns jsonb
language sql volatile security definer set search_path = ''
as $$ select private.claim_autonomy_action(p_account_id, false) $$;

create function public.office_autonomy_claim_created_task(p_account_id uuid) returns jsonb
language sql volatile security definer set search_path = ''
as $$ select private.claim_autonomy_action(p_account_id, true) $$;

-- Persona procedures ---------------------------------------------------------------------

create function public.office_brain_snapshot(p_account_id uuid) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
begin
  return jsonb_build_object(
    'account_id', p_account_id,
    'state', (select to_jsonb(s) from public.office_brain_state s
              where s.account_id = p_account_id and s.user_id = caller),
    'task_defaults', (select to_jsonb(d) from public.office_brain_task_defaults d
                      where d.account_id = p_account_id and d.user_id = caller),
    'alerts', (select coalesce(jsonb_agg(to_jsonb(a) order by a.created_at, a.key), '[]')
               from public.office_brain_alerts a
               where a.account_id = p_account_id and a.user_id = caller and a.resolved_at is null),
    'missions', (select coalesce(jsonb_agg(to_jsonb(m) order by m.updated_at desc, m.id), '[]')
                 from public.office_brain_missions m
                 where m.account_id = p_account_id and m.user_id = caller),
    'actions', (select coalesce(jsonb_agg(to_jsonb(x) order by x.created_at, x.id), '[]')
                from public.office_autonomy_actions x
                where x.account_id = p_account_id and x.user_id = caller
                  and x.status in ('prepared', 'ready', 'running')),
    'requests', (select coalesce(jsonb_agg(to_jsonb(r) order by r.created_at, r.id), '[]')
                 from public.office_brain_requests r
                 where r.account_id = p_account_id and r.resolved_at is null
                   and (r.user_id = caller or r.recipient_id = caller)),
    'agents', (select coalesce(jsonb_agg(jsonb_build_object('id', g.id, 'name', g.name, 'is_tobbin', g.is_tobbin)
                                         order by g.name, g.id), '[]')
               from public.agents g where g.account_id = p_account_id),
    'executions', (select coalesce(jsonb_agg(jsonb_build_object(
                     'task_id', o.task_id, 'project_id', o.project_id, 'execution_state', o.execution_state,
                     'status', o.status, 'error', o.error) order by o.updated_at desc), '[]')
                   from public.office_task_reviews o
                   where o.account_id = p_account_id and o.user_id = caller
                     and o.execution_state in ('running', 'blocked', 'failed')));
end
$$;

-- Stops the persona answer the caller is waiting for.
create function public.office_brain_cancel_answer(p_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  job public.office_brain_jobs;
begin
  select * into job from public.office_brain_jobs where id = p_id and user_id = caller for update;
  if not found or not private.is_account_member(job.account_id) then
    raise exception using message = 'Risposta non trovata.', errcode = 'AG010';
  end if;
  update public.office_brain_jobs set status = 'cancelled', error = null
  where id = p_id and status in ('pending', 'running');
end
$$;

create function public.office_brain_request_help(
  p_account_id uuid, p_project_id uuid, p_task_id uuid, p_recipient_id uuid, p_content text
) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  content text := btrim(coalesce(p_content, ''));
  request uuid;
begin
  if content = '' then
    raise exception using message = 'Scrivi il messaggio della richiesta.', errcode = 'AG011';
  end if;
  if length(content) > 4000 then
    raise exception using message = 'La richiesta può avere al massimo 4000 caratteri.', errcode = 'AG011';
  end if;
  if not exists (select 1 from public.account_members where account_id = p_account_id and user_id = p_recipient_id) then
    raise exception using message = 'Il destinatario non fa parte dell''account.', errcode = 'AG007';
  end if;
  if p_project_id is not null and (private.require_project(p_project_id)).account_id <> p_account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  if p_task_id is not null and not exists (
    select 1 from public.tasks where id = p_task_id and project_id = p_project_id
  ) then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  insert into public.office_brain_requests (account_id, user_id, project_id, task_id, recipient_id, content)
  values (p_account_id, caller, p_project_id, p_task_id, p_recipient_id, content)
  returning id into request;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id, task_id, body)
  values (p_account_id, p_recipient_id, 'help_request', 'office_brain_request', request, p_project_id, p_task_id, content);
end
$$;

-- Applies the task proposal at p_action_index of one of the caller's persona
-- messages: creates the task and, when the proposal delegates it, an
-- approved action for the autonomy runner. Applying it twice does nothing
-- more: the stored result is the proof that it was applied.
create function public.office_brain_apply_task_proposal(p_message_id uuid, p_action_index integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  message public.office_brain_messages;
  proposal jsonb;
  project uuid;
  created jsonb;
begin
  select * into message from public.office_brain_messages
  where id = p_message_id and user_id = caller and role = 'assistant';
  if not found or not private.is_account_member(message.account_id) then
    raise exception using message = 'Messaggio non trovato.', errcode = 'AG010';
  end if;
  proposal := message.actions -> p_action_index;
  if p_action_index is null or p_action_index < 0 or jsonb_typeof(proposal) is distinct from 'object'
     or proposal ->> 'type' is distinct from 'create_task' then
    raise exception using message = 'Proposta di task non trovata.', errcode = 'AG010';
  end if;
  -- One application per proposal; a second caller waits here for the first.
  insert into public.office_brain_action_results (message_id, action_index, result)
  values (p_message_id, p_action_index, '{"status": "applying"}')
  on conflict do nothing;
  if not found then
    return;
  end if;

  project := nullif(proposal ->> 'projectId', '')::uuid;
  if project is null or (private.require_project(project, 'write')).account_id <> message.account_id then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  created := to_jsonb(public.create_task_atomic(
    p_account_id => message.account_id, p_project_id => project, p_task_id => null,
    p_task_data => coalesce(proposal -> 'task', '{}'),
    p_dependencies => '[]'::jsonb, p_assignee_ids => coalesce(proposal -> 'assigneeIds', '[]')));
  if coalesce(btrim(proposal ->> 'instruction'), '') <> '' then
    insert into public.office_autonomy_actions
      (account_id, user_id, message_id, project_id, status, approved, execution, action)
    values (message.account_id, caller, p_message_id, project, 'ready', true, 'created_task',
            jsonb_build_object('type', 'delegate', 'taskId', created ->> 'id',
                               'instruction', btrim(proposal ->> 'instruction')));
  end if;
  update public.office_brain_action_results
  set result = jsonb_build_object('status', 'applied', 'task_id', created ->> 'id')
  where message_id = p_message_id and action_index = p_action_index;
end
$$;

revoke execute on all functions in schema private from public;
grant execute on function private.is_own_persona_row(uuid, uuid) to authenticated, service_role;
select private.open_to_members('office_autonomy_claim(uuid)', 'office_autonomy_claim_created_task(uuid)', 'office_brain_snapshot(uuid)',
    'office_brain_cancel_answer(uuid)', 'office_brain_request_help(uuid, uuid, uuid, uuid, text)',
    'office_brain_apply_task_proposal(uuid, integer)');
