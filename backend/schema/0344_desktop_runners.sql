-- Desktop runners: members' computers that serve their teammates' requests
-- (agent runs, queue runs, merges, pushes, branch-tree snapshots).
--
-- A request is accepted only for a runner that is online, serves the
-- request's project, and, when it belongs to someone else, whose owner has
-- granted the requester (desktop_run_grants) and shares the request's
-- account. Requests move pending -> running -> completed, failed or
-- cancelled; the runner's owner moves them on, the requester may cancel, and
-- a settled request never changes again.

create table public.desktop_runners (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  device_id text not null check (length(device_id) between 1 and 200),
  label text not null default '' check (length(label) <= 200),
  platform text not null default '' check (length(platform) <= 100),
  last_seen timestamptz,
  project_ids uuid[] not null default '{}',
  providers jsonb not null default '[]' check (jsonb_typeof(providers) = 'array'),
  remote_providers jsonb not null default '[]' check (jsonb_typeof(remote_providers) = 'array'),
  shared_account_ids uuid[] not null default '{}',
  isolation text not null default 'light' check (length(isolation) between 1 and 50),
  created_at timestamptz not null default now(),
  unique (user_id, device_id)
);

create table public.desktop_run_grants (
  owner_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  grantee_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (owner_id, grantee_id),
  check (owner_id <> grantee_id)
);
create index desktop_run_grants_grantee_idx on public.desktop_run_grants (grantee_id);

create table public.desktop_queue_runs (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  runner_id uuid not null references public.desktop_runners (id) on delete cascade,
  -- the runner's owner
  user_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid not null references auth.users (id) on delete cascade,
  project_ids uuid[] not null,
  status text not null default 'pending' check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  message text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index desktop_queue_runs_runner_idx on public.desktop_queue_runs (user_id, status, created_at);

create table public.agent_run_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  runner_id uuid not null references public.desktop_runners (id) on delete cascade,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid not null references auth.users (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  queue_run_id uuid references public.desktop_queue_runs (id) on delete set null,
  message text not null default '' check (length(message) <= 20000),
  status text not null default 'pending' check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  result_message text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index agent_run_requests_runner_idx on public.agent_run_requests (runner_user_id, status, created_at);
create index agent_run_requests_account_idx on public.agent_run_requests (account_id, status);
-- A task runs on one computer at a time.
create unique index agent_run_requests_one_open on public.agent_run_requests (task_id)
  where status in ('pending', 'running');

create table public.desktop_merge_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  runner_id uuid not null references public.desktop_runners (id) on delete cascade,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid not null references auth.users (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  "column" text not null check (length("column") between 1 and 100),
  merge_target_branch text check (length(merge_target_branch) <= 300),
  merge_delete_source boolean not null default false,
  status text not null default 'pending' check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  result_message text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index desktop_merge_requests_runner_idx on public.desktop_merge_requests (runner_user_id, status, created_at);

create table public.desktop_push_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  runner_id uuid not null references public.desktop_runners (id) on delete cascade,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  branch text not null check (length(btrim(branch)) between 1 and 300),
  status text not null default 'pending' check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  result_message text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index desktop_push_requests_runner_idx on public.desktop_push_requests (runner_user_id, status, created_at);

create table public.desktop_tree_requests (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  runner_id uuid not null references public.desktop_runners (id) on delete cascade,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  requested_by uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  status text not null default 'pending' check (status in ('pending', 'running', 'completed', 'failed', 'cancelled')),
  snapshot jsonb,
  result_message text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index desktop_tree_requests_runner_idx on public.desktop_tree_requests (runner_user_id, status, created_at);

create trigger desktop_queue_runs_touch before update on public.desktop_queue_runs
  for each row execute function private.touch_updated_at();
create trigger agent_run_requests_touch before update on public.agent_run_requests
  for each row execute function private.touch_updated_at();
create trigger desktop_merge_requests_touch before update on public.desktop_merge_requests
  for each row execute function private.touch_updated_at();
create trigger desktop_push_requests_touch before update on public.desktop_push_requests
  for each row execute function private.touch_updated_at();
create trigger desktop_tree_requests_touch before update on public.desktop_tree_requests
  for each row execute function private.touch_updated_at();

-- Privileges and policies ------------------------------------------------------------------

revoke all on public.desktop_runners, public.desktop_run_grants, public.desktop_queue_runs,
  public.agent_run_requests, public.desktop_merge_requests, public.desktop_push_requests,
  public.desktop_tree_requests from anon, authenticated;
grant all on public.desktop_runners, public.desktop_run_grants, public.desktop_queue_runs,
  public.agent_run_requests, public.desktop_merge_requests, public.desktop_push_requests,
  public.desktop_tree_requests to service_role;
grant select on public.desktop_runners, public.desktop_queue_runs, public.agent_run_requests,
  public.desktop_merge_requests, public.desktop_push_requests, public.desktop_tree_requests to authenticated;
grant select, insert, delete on public.desktop_run_grants to authenticated;

-- Another member's runner is visible where it is shared with an account the
-- caller belongs to.
create function private.runner_visible(p_user_id uuid, p_shared_account_ids uuid[]) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.is_approved(auth.uid())
     and (p_user_id = auth.uid()
          or exists (select 1 from public.account_members mine
                     join public.account_members theirs on theirs.account_id = mine.account_id
                     where mine.user_id = auth.uid() and theirs.user_id = p_user_id
                       and mine.account_id = any (p_shared_account_ids)))
$$;

create policy desktop_runners_read on public.desktop_runners for select to authenticated
  using (private.runner_visible(user_id, shared_account_ids));

create policy desktop_run_grants_read on public.desktop_run_grants for select to authenticated
  using (owner_id = auth.uid() or grantee_id = auth.uid());
-- Only the owner grants, and only to someone who shares an account with them.
create policy desktop_run_grants_insert on public.desktop_run_grants for insert to authenticated
  with check (owner_id = auth.uid() and private.shares_account_with(grantee_id));
create policy desktop_run_grants_delete on public.desktop_run_grants for delete to authenticated
  using (owner_id = auth.uid() or grantee_id = auth.uid());

create policy desktop_queue_runs_read on public.desktop_queue_runs for select to authenticated
  using ((user_id = auth.uid() or requested_by = auth.uid()) and private.is_account_member(account_id));
create policy agent_run_requests_read on public.agent_run_requests for select to authenticated
  using (private.is_account_member(account_id)
         and (runner_user_id = auth.uid() or requested_by = auth.uid()
              or exists (select 1 from public.tasks t where t.id = task_id)));
create policy desktop_merge_requests_read on public.desktop_merge_requests for select to authenticated
  using ((runner_user_id = auth.uid() or requested_by = auth.uid()) and private.is_account_member(account_id));
create policy desktop_push_requests_read on public.desktop_push_requests for select to authenticated
  using ((runner_user_id = auth.uid() or requested_by = auth.uid()) and private.is_account_member(account_id));
create policy desktop_tree_requests_read on public.desktop_tree_requests for select to authenticated
  using ((runner_user_id = auth.uid() or requested_by = auth.uid()) and private.is_account_member(account_id));

-- Runners ------------------------------------------------------------------------------------

create function private.runner_online_window() returns interval
language sql immutable
as $$ select interval '45 seconds' $$;

create function public.touch_desktop_runner(
  p_device_id text, p_label text, p_platform text, p_project_ids uuid[], p_providers jsonb,
  p_remote_providers jsonb, p_shared_account_ids uuid[], p_isolation text
) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  device text := btrim(coalesce(p_device_id, ''));
  runner public.desktop_runners;
begin
  if device = '' or length(device) > 200 then
    raise exception using message = 'Identificativo del computer non valido.', errcode = 'AG015';
  end if;
  if exists (select 1 from unnest(coalesce(p_shared_account_ids, '{}')) as a(id)
             where not exists (select 1 from public.account_members m where m.account_id = a.id and m.user_id = caller)) then
    raise exception using message = 'Puoi condividere il computer solo con i tuoi account.', errcode = '42501';
  end if;
  if jsonb_typeof(coalesce(p_providers, '[]')) <> 'array' or jsonb_typeof(coalesce(p_remote_providers, '[]')) <> 'array' then
    raise exception using message = 'Elenco dei provider non valido.', errcode = 'AG015';
  end if;
  insert into public.desktop_runners as r
    (user_id, device_id, label, platform, last_seen, project_ids, providers, remote_providers, shared_account_ids, isolation)
  values (caller, device, left(btrim(coalesce(p_label, '')), 200), left(btrim(coalesce(p_platform, '')), 100), now(),
          -- only projects the caller works in are served
          (select coalesce(array_agg(distinct id), '{}') from unnest(coalesce(p_project_ids, '{}')) as id
           where private.can_read_project(id)),
          coalesce(p_providers, '[]'), coalesce(p_remote_providers, '[]'),
          (select coalesce(array_agg(distinct id), '{}') from unnest(coalesce(p_shared_account_ids, '{}')) as id),
          coalesce(nullif(btrim(p_isolation), ''), 'light'))
  on conflict (user_id, device_id) do update
    set label = excluded.label, platform = excluded.platform, last_seen = now(),
        project_ids = excluded.project_ids, providers = excluded.providers,
        remote_providers = excluded.remote_providers, shared_account_ids = excluded.shared_account_ids,
        isolation = excluded.isolation
  returning * into runner;
  return jsonb_build_object('desktop_runner', to_jsonb(runner));
end
$$;

create function public.release_desktop_runner(p_device_id text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  update public.desktop_runners set last_seen = null
  where user_id = private.require_approved_user() and device_id = btrim(coalesce(p_device_id, ''));
end
$$;

-- The runner a request of the caller may go to, for work in that account
-- (and project, when given).
create function private.require_usable_runner(p_runner_id uuid, p_account_id uuid, p_project_id uuid)
returns public.desktop_runners
language plpgsql stable security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  runner public.desktop_runners;
begin
  select * into runner from public.desktop_runners where id = p_runner_id;
  if not found or not private.runner_visible(runner.user_id, runner.shared_account_ids) then
    raise exception using message = 'Computer non trovato.', errcode = 'AG012';
  end if;
  if runner.user_id <> caller then
    if not exists (select 1 from public.desktop_run_grants where owner_id = runner.user_id and grantee_id = caller) then
      raise exception using message = 'Non hai il permesso di usare questo computer.', errcode = '42501';
    end if;
    if not p_account_id = any (runner.shared_account_ids) then
      raise exception using message = 'Questo computer non è condiviso con questo account.', errcode = '42501';
    end if;
  end if;
  if runner.last_seen is null or runner.last_seen < now() - private.runner_online_window() then
    raise exception using message = 'Il computer non è in linea.', errcode = 'AG013';
  end if;
  if p_project_id is not null and not p_project_id = any (runner.project_ids) then
    raise exception using message = 'Il computer non ha una cartella per questo progetto.', errcode = 'AG014';
  end if;
  return runner;
end
$$;

-- Settling requests ------------------------------------------------------------------------

-- Moves a request of one of the runner tables on. The runner's owner sets
-- running, completed or failed; the requester (or the owner) cancels. A
-- request already settled is left as it is: the answer is false.
create function private.settle_runner_request(
  p_table text, p_owner_column text, p_message_column text,
  p_id uuid, p_status text, p_message text, p_snapshot jsonb default null
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  owner uuid;
  requester uuid;
  current_status text;
begin
  execute format('select %I, requested_by, status from public.%I where id = $1 for update', p_owner_column, p_table)
    into owner, requester, current_status using p_id;
  if current_status is null or caller not in (owner, requester) then
    raise exception using message = 'Richiesta non trovata.', errcode = 'AG012';
  end if;
  if p_status is null or p_status not in ('running', 'completed', 'failed', 'cancelled') then
    raise exception using message = 'Stato della richiesta non valido.', errcode = 'AG015';
  end if;
  if caller <> owner and p_status <> 'cancelled' then
    raise exception using message = 'Solo il computer che la esegue può aggiornare questa richiesta.', errcode = '42501';
  end if;
  if current_status not in ('pending', 'running') then
    return false;
  end if;
  execute format('update public.%I set status = $2, %I = coalesce(left($3, 20000), %I) where id = $1',
                 p_table, p_message_column, p_message_column)
    using p_id, p_status, p_message;
  if p_snapshot is not null then
    execute format('update public.%I set snapshot = $2 where id = $1', p_table) using p_id, p_snapshot;
  end if;
  return true;
end
$$;

-- The runner's keep-alive of a request it works on: pending becomes running.
create function private.touch_runner_request(p_table text, p_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  touched boolean;
begin
  execute format('update public.%I set status = ''running'', updated_at = now()
                  where id = $1 and runner_user_id = $2 and status in (''pending'', ''running'') returning true', p_table)
    into touched using p_id, private.require_approved_user();
  return coalesce(touched, false);
end
$$;

-- Queue runs ---------------------------------------------------------------------------------

create function public.request_desktop_queue_run(p_account_id uuid, p_project_ids uuid[], p_runner_id uuid)
returns public.desktop_queue_runs
language plpgsql volatile security definer set search_path = ''
as $$
declare
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, p_account_id, null);
  projects uuid[] := (select coalesce(array_agg(distinct id), '{}') from unnest(coalesce(p_project_ids, '{}')) as id);
  project uuid;
  run public.desktop_queue_runs;
begin
  if cardinality(projects) = 0 then
    raise exception using message = 'Scegli almeno un progetto da eseguire.', errcode = 'AG015';
  end if;
  foreach project in array projects loop
    if (private.require_project(project, 'write')).account_id <> p_account_id then
      raise exception 'Progetto non trovato.' using errcode = 'PJ001';
    end if;
    perform private.require_usable_runner(p_runner_id, p_account_id, project);
  end loop;
  insert into public.desktop_queue_runs (account_id, runner_id, user_id, requested_by, project_ids)
  values (p_account_id, runner.id, runner.user_id, auth.uid(), projects)
  returning * into run;
  return run;
end
$$;

create function public.settle_desktop_queue_run(p_run_id uuid, p_status text, p_message text) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.settle_runner_request('desktop_queue_runs', 'user_id', 'message', p_run_id, p_status, p_message) $$;

-- The runner takes one task of a queue run: an agent run request for it,
-- with the task's first assigned agent. A task already running elsewhere is
-- refused (one open request per task).
create function public.claim_desktop_queue_task(p_queue_run_id uuid, p_task_id uuid)
returns public.agent_run_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_approved_user();
  run public.desktop_queue_runs;
  task public.tasks;
  agent uuid;
  request public.agent_run_requests;
begin
  select * into run from public.desktop_queue_runs where id = p_queue_run_id and user_id = caller for update;
  if not found then
    raise exception using message = 'Richiesta non trovata.', errcode = 'AG012';
  end if;
  if run.status not in ('pending', 'running') then
    raise exception using message = 'L''esecuzione della coda è già conclusa.', errcode = 'AG016';
  end if;
  select * into task from public.tasks where id = p_task_id;
  if not found or not task.project_id = any (run.project_ids) then
    raise exception using message = 'Il task non fa parte di questa coda.', errcode = 'AG016';
  end if;
  select ta.agent_id into agent
  from public.task_agent_assignees ta join public.agents a on a.id = ta.agent_id
  where ta.task_id = p_task_id and not a.is_tobbin
  order by a.name, a.id limit 1;
  if agent is null then
    raise exception using message = 'Nessun agente assegnato al task.', errcode = 'AG016';
  end if;
  update public.desktop_queue_runs set status = 'running' where id = run.id and status = 'pending';
  insert into public.agent_run_requests
    (account_id, runner_id, runner_user_id, requested_by, task_id, agent_id, queue_run_id, status)
  values (run.account_id, run.runner_id, run.user_id, run.requested_by, p_task_id, agent, run.id, 'running')
  on conflict (task_id) where status in ('pending', 'running') do nothing
  returning * into request;
  if request.id is null then
    raise exception using message = 'Il task è già in esecuzione su un computer.', errcode = 'AG008';
  end if;
  return request;
end
$$;

-- Agent runs ---------------------------------------------------------------------------------

create function public.request_agent_run(p_task_id uuid, p_agent_id uuid, p_runner_id uuid, p_message text)
returns public.agent_run_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_task_id, 'write');
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, task.account_id, task.project_id);
  request public.agent_run_requests;
begin
  if not exists (select 1 from public.agents where id = p_agent_id and account_id = task.account_id) then
    raise exception using message = 'Agente non trovato', errcode = 'AG001';
  end if;
  insert into public.agent_run_requests (account_id, runner_id, runner_user_id, requested_by, task_id, agent_id, message)
  values (task.account_id, runner.id, runner.user_id, auth.uid(), p_task_id, p_agent_id, left(coalesce(p_message, ''), 20000))
  on conflict (task_id) where status in ('pending', 'running') do nothing
  returning * into request;
  if request.id is null then
    raise exception using message = 'Il task è già in esecuzione su un computer.', errcode = 'AG008';
  end if;
  return request;
end
$$;

create function public.touch_agent_run_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.touch_runner_request('agent_run_requests', p_request_id) $$;

create function public.settle_agent_run_request(p_request_id uuid, p_status text, p_message text) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.settle_runner_request('agent_run_requests', 'runner_user_id', 'result_message', p_request_id, p_status, p_message) $$;

-- Merges ---------------------------------------------------------------------------------------

create function private.merge_settings(p_target_branch text, p_delete_source boolean) returns jsonb
language sql immutable
as $$
  select jsonb_build_object('merge_target_branch', nullif(btrim(coalesce(p_target_branch, '')), ''),
                            'merge_delete_source', coalesce(p_delete_source, false))
$$;

create function public.request_desktop_merge(
  p_task_id uuid, p_runner_id uuid, p_column text, p_merge_target_branch text, p_merge_delete_source boolean
) returns public.desktop_merge_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  task public.tasks := private.require_task(p_task_id, 'write');
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, task.account_id, task.project_id);
  settings jsonb := private.merge_settings(p_merge_target_branch, p_merge_delete_source);
  request public.desktop_merge_requests;
begin
  if coalesce(btrim(p_column), '') = '' then
    raise exception using message = 'Colonna di destinazione mancante.', errcode = 'AG015';
  end if;
  insert into public.desktop_merge_requests
    (account_id, runner_id, runner_user_id, requested_by, task_id, "column", merge_target_branch, merge_delete_source)
  values (task.account_id, runner.id, runner.user_id, auth.uid(), p_task_id, btrim(p_column),
          settings ->> 'merge_target_branch', (settings ->> 'merge_delete_source')::boolean)
  returning * into request;
  return request;
end
$$;

create function public.touch_desktop_merge_request(p_request_id uuid) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.touch_runner_request('desktop_merge_requests', p_request_id) $$;

-- The runner settles a merge only with the settings the request was made
-- with; different settings mean it worked from a stale copy.
create function public.settle_desktop_merge_request(
  p_request_id uuid, p_status text, p_message text, p_expected_settings jsonb
) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  request public.desktop_merge_requests;
begin
  select * into request from public.desktop_merge_requests where id = p_request_id for update;
  if found and private.merge_settings(request.merge_target_branch, request.merge_delete_source)
               is distinct from private.merge_settings(p_expected_settings ->> 'merge_target_branch',
                                                       (p_expected_settings ->> 'merge_delete_source')::boolean) then
    perform private.require_approved_user();
    if auth.uid() in (request.runner_user_id, request.requested_by) then
      raise exception using message = 'Le impostazioni di merge sono cambiate. Riprova.', errcode = 'AG017';
    end if;
  end if;
  return private.settle_runner_request('desktop_merge_requests', 'runner_user_id', 'result_message',
                                       p_request_id, p_status, p_message);
end
$$;

-- Pushes and branch trees --------------------------------------------------------------------------

create function public.request_desktop_push(p_project_id uuid, p_runner_id uuid, p_branch text)
returns public.desktop_push_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := (private.require_project(p_project_id, 'write')).account_id;
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, account, p_project_id);
  request public.desktop_push_requests;
begin
  if coalesce(btrim(p_branch), '') = '' then
    raise exception using message = 'Ramo da inviare mancante.', errcode = 'AG015';
  end if;
  insert into public.desktop_push_requests (account_id, runner_id, runner_user_id, requested_by, project_id, branch)
  values (account, runner.id, runner.user_id, auth.uid(), p_project_id, btrim(p_branch))
  returning * into request;
  return request;
end
$$;

create function public.update_desktop_push(p_request_id uuid, p_status text, p_message text) returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.settle_runner_request('desktop_push_requests', 'runner_user_id', 'result_message', p_request_id, p_status, p_message) $$;

create function public.request_desktop_tree(p_project_id uuid, p_runner_id uuid)
returns public.desktop_tree_requests
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := (private.require_project(p_project_id)).account_id;
  runner public.desktop_runners := private.require_usable_runner(p_runner_id, account, p_project_id);
  request public.desktop_tree_requests;
begin
  insert into public.desktop_tree_requests (account_id, runner_id, runner_user_id, requested_by, project_id)
  values (account, runner.id, runner.user_id, auth.uid(), p_project_id)
  returning * into request;
  return request;
end
$$;

create function public.update_desktop_tree(p_request_id uuid, p_status text, p_message text, p_snapshot jsonb)
returns boolean
language sql volatile security definer set search_path = ''
as $$ select private.settle_runner_request('desktop_tree_requests', 'runner_user_id', 'result_message', p_request_id, p_status, p_message, p_snapshot) $$;

revoke execute on all functions in schema private from public;
grant execute on function private.runner_visible(uuid, uuid[]) to authenticated, service_role;
select private.open_to_members('touch_desktop_runner(text, text, text, uuid[], jsonb, jsonb, uuid[], text)', 'release_desktop_runner(text)',
    'request_desktop_queue_run(uuid, uuid[], uuid)', 'settle_desktop_queue_run(uuid, text, text)',
    'claim_desktop_queue_task(uuid, uuid)', 'request_agent_run(uuid, uuid, uuid, text)',
    'touch_agent_run_request(uuid)', 'settle_agent_run_request(uuid, text, text)',
    'request_desktop_merge(uuid, uuid, text, text, boolean)', 'touch_desktop_merge_request(uuid)',
    'settle_desktop_merge_request(uuid, text, text, jsonb)', 'request_desktop_push(uuid, uuid, text)',
    'update_desktop_push(uuid, text, text)', 'request_desktop_tree(uuid, uuid)',
    'update_desktop_tree(uuid, text, text, jsonb)');
