-- Creative tables: brainstorming sessions held at a table of the office
-- around one project. People and seated agents put materials on a shared
-- canvas (ideas, proposals, reference images, sticky notes, prototypes),
-- vote on them and talk; agents take their turns on the computer of the
-- participant who shares them; a summary turns the voted ideas into a task.
--
-- A session is seen by the members of its account who reach its project.
-- Nothing is written directly: every change goes through the procedures
-- below, which check the caller, the session's state and, for concurrent
-- edits, the revision the caller read (p_expected_revision).
--
-- Refusals raise an Italian sentence that the web UI translates by its
-- wording (the creative table's error keys); codes: 42501 access refused,
-- CT001 invalid data, CT002 not found or not available, CT003 not allowed
-- for the caller's part at the table, CT004 a stale revision or a changed
-- table, CT005 an id used twice.

create table public.brainstorming_sessions (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid references public.projects (id) on delete cascade,
  host_user_id uuid references auth.users (id) on delete set null,
  title text not null check (length(title) between 1 and 150),
  status text not null default 'active' check (status in ('active', 'ended')),
  room_id uuid references public.office_rooms (id) on delete set null,
  table_key text check (length(table_key) <= 64),
  analysis_id uuid references public.project_analyses (id) on delete set null,
  analysis_revision integer,
  plan_version integer,
  tobbin_enabled boolean not null default false,
  round_number integer not null default 0,
  confirmed_prototype_material_id uuid,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_activity_at timestamptz not null default now(),
  ended_at timestamptz
);
create index brainstorming_sessions_account_idx on public.brainstorming_sessions (account_id, created_at desc, id);
create index brainstorming_sessions_activity_idx on public.brainstorming_sessions (account_id, last_activity_at desc, id);
create unique index brainstorming_sessions_one_per_table on public.brainstorming_sessions (room_id, table_key)
  where status = 'active' and room_id is not null;

create table public.brainstorming_seats (
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  joined_at timestamptz not null default now(),
  primary key (session_id, agent_id)
);

create table public.brainstorming_views (
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  view_id uuid not null,
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  last_seen_at timestamptz not null default now(),
  left_at timestamptz,
  primary key (session_id, view_id)
);

create table public.brainstorming_materials (
  id uuid primary key,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  kind text not null check (kind in ('idea', 'proposal', 'reference', 'sticky')),
  title text not null default '' check (length(title) <= 160),
  body text not null default '' check (length(body) <= 12000),
  image_storage_path text check (length(image_storage_path) <= 1024),
  file_name text check (length(file_name) <= 255),
  content_type text,
  byte_size bigint check (byte_size between 1 and 10485760),
  sticky_color text check (sticky_color in ('sand', 'sage', 'blue', 'red')),
  annotations jsonb not null default '[]' check (jsonb_typeof(annotations) = 'array'),
  revision integer not null default 1,
  position_x double precision not null default 0,
  position_y double precision not null default 0,
  position_revision integer not null default 1,
  z_index integer not null default 0,
  author_user_id uuid references auth.users (id) on delete set null,
  agent_id uuid references public.agents (id) on delete set null,
  message_id uuid,
  prototype_version integer,
  removed_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index brainstorming_materials_session_idx on public.brainstorming_materials (session_id, created_at, id);

create table public.brainstorming_votes (
  material_id uuid not null references public.brainstorming_materials (id) on delete cascade,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  user_id uuid references auth.users (id) on delete cascade,
  agent_id uuid references public.agents (id) on delete cascade,
  value smallint not null check (value in (1, -1)),
  created_at timestamptz not null default now(),
  check ((user_id is null) <> (agent_id is null))
);
create unique index brainstorming_votes_person on public.brainstorming_votes (material_id, user_id) where user_id is not null;
create unique index brainstorming_votes_agent on public.brainstorming_votes (material_id, agent_id) where agent_id is not null;

create table public.brainstorming_messages (
  id uuid primary key,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  sender_user_id uuid references auth.users (id) on delete set null,
  agent_id uuid references public.agents (id) on delete set null,
  source text not null default 'text' check (source in ('text', 'voice', 'agent', 'system')),
  purpose text not null default 'message' check (purpose in ('message', 'prototype', 'task_summary')),
  body text not null default '' check (length(body) <= 12000),
  material_ids uuid[] not null default '{}',
  material_scope text check (material_scope in ('selected')),
  attachment_ids uuid[] not null default '{}',
  reply_message_id uuid references public.brainstorming_messages (id) on delete set null,
  reply_material_id uuid references public.brainstorming_materials (id) on delete set null,
  trigger_message_id uuid references public.brainstorming_messages (id) on delete cascade,
  summary_agent_id uuid references public.agents (id) on delete set null,
  summary_fingerprint text,
  round_number integer not null default 0,
  created_at timestamptz not null default clock_timestamp()
);
create index brainstorming_messages_session_idx on public.brainstorming_messages (session_id, created_at, id);

create table public.brainstorming_turns (
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  message_id uuid not null references public.brainstorming_messages (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  execution_id uuid not null unique,
  runner_user_id uuid not null references auth.users (id) on delete cascade,
  status text not null default 'running' check (status in ('running', 'finished', 'failed')),
  stage text not null default 'queued' check (stage in ('queued', 'thinking', 'generating', 'answering')),
  draft_text text not null default '' check (length(draft_text) <= 5000),
  error text check (length(error) <= 2000),
  retry_requested boolean not null default false,
  result jsonb,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  finished_at timestamptz,
  primary key (message_id, agent_id)
);

create table public.brainstorming_prototype_versions (
  id uuid primary key,
  material_id uuid not null references public.brainstorming_materials (id) on delete cascade,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  version integer not null check (version >= 1),
  base_version integer not null default 0,
  title text not null default '' check (length(title) <= 160),
  body text not null default '' check (length(body) <= 12000),
  storage_path text not null unique check (length(storage_path) <= 1024),
  byte_size bigint not null check (byte_size between 1 and 5242880),
  agent_id uuid references public.agents (id) on delete set null,
  created_at timestamptz not null default now(),
  unique (material_id, version)
);

create table public.brainstorming_task_links (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  draft_id uuid not null,
  created_at timestamptz not null default now(),
  unique (session_id, draft_id)
);

create table public.brainstorming_task_materials (
  task_id uuid not null references public.tasks (id) on delete cascade,
  material_id uuid not null references public.brainstorming_materials (id) on delete cascade,
  session_id uuid not null references public.brainstorming_sessions (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  prototype_version_id uuid references public.brainstorming_prototype_versions (id) on delete set null,
  primary key (task_id, material_id)
);

-- Who sees a session -------------------------------------------------------------

create function private.ct_can_read(p_session_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((
    select private.is_account_member(s.account_id)
       and (case when s.project_id is null then s.host_user_id = auth.uid() else private.can_read_project(s.project_id) end)
    from public.brainstorming_sessions s where s.id = p_session_id), false)
$$;

do $$
declare
  table_name text;
begin
  foreach table_name in array array['brainstorming_sessions', 'brainstorming_seats', 'brainstorming_views',
    'brainstorming_materials', 'brainstorming_votes', 'brainstorming_messages', 'brainstorming_turns',
    'brainstorming_prototype_versions', 'brainstorming_task_links', 'brainstorming_task_materials'] loop
    execute format('alter table public.%I enable row level security', table_name);
    execute format('revoke all on public.%I from anon, authenticated', table_name);
    execute format('grant select on public.%I to authenticated', table_name);
    execute format('grant all on public.%I to service_role', table_name);
    execute format('create policy %I on public.%I for select to authenticated using (private.ct_can_read(%s))',
                   table_name || '_read', table_name, case when table_name = 'brainstorming_sessions' then 'id'
                                                          else 'session_id' end);
  end loop;
end
$$;

-- Images of a session's materials: account / session / material / ...
create function storage.reaches_brainstorming(p_account text, p_session text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select p_session ~ '^[0-9a-fA-F-]{36}$' and p_account ~ '^[0-9a-fA-F-]{36}$'
     and private.ct_can_read(p_session::uuid)
     and exists (select 1 from public.brainstorming_sessions where id = p_session::uuid and account_id = p_account::uuid)
$$;
grant execute on function storage.reaches_brainstorming(text, text) to authenticated, service_role;
create policy brainstorming_files_read on storage.objects for select to authenticated
  using (bucket_id = 'task-attachments'
         and storage.reaches_brainstorming((storage.foldername(name))[1], (storage.foldername(name))[2]));
create policy brainstorming_files_write on storage.objects for insert to authenticated
  with check (bucket_id = 'task-attachments' and (storage.foldername(name))[4] = 'brainstorming'
              and storage.reaches_brainstorming((storage.foldername(name))[1], (storage.foldername(name))[2]));
create policy brainstorming_files_delete on storage.objects for delete to authenticated
  using (bucket_id = 'task-attachments' and owner = auth.uid()
         and storage.reaches_brainstorming((storage.foldername(name))[1], (storage.foldername(name))[2]));

-- Shared checks ----------------------------------------------------------------

create function private.ct_refuse(p_message text, p_code text default 'CT001') returns void
language plpgsql immutable
as $$
begin
  raise exception '%', p_message using errcode = p_code;
end
$$;

-- The session the caller sees, locked for the transaction when asked.
create function private.ct_session(p_session_id uuid, p_lock boolean default false)
returns public.brainstorming_sessions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions;
begin
  perform private.require_approved_user();
  if p_lock then
    select * into session from public.brainstorming_sessions where id = p_session_id for update;
  else
    select * into session from public.brainstorming_sessions where id = p_session_id;
  end if;
  if not found or not private.ct_can_read(p_session_id) then
    perform private.ct_refuse('Sessione non disponibile.', 'CT002');
  end if;
  return session;
end
$$;

-- An active session with a project, that the caller has joined (the host,
-- or a view of it open); p_join is the refusal for a caller who has not.
create function private.ct_working_session(p_session_id uuid, p_join text, p_lock boolean default false)
returns public.brainstorming_sessions
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, p_lock);
begin
  if session.status <> 'active' then
    perform private.ct_refuse('Sessione non disponibile.', 'CT002');
  end if;
  if session.project_id is null then
    perform private.ct_refuse('Scegli il progetto di questa sessione.', 'CT003');
  end if;
  if session.host_user_id is distinct from auth.uid() and not exists (
    select 1 from public.brainstorming_views v
    where v.session_id = session.id and v.user_id = auth.uid() and v.left_at is null) then
    perform private.ct_refuse(p_join, 'CT003');
  end if;
  return session;
end
$$;

create function private.ct_require_host(p_session public.brainstorming_sessions, p_message text) returns void
language plpgsql stable
as $$
begin
  if p_session.host_user_id is distinct from auth.uid() then
    perform private.ct_refuse(p_message, 'CT003');
  end if;
end
$$;

create function private.ct_touch(p_session_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$ update public.brainstorming_sessions set last_activity_at = now(), updated_at = now() where id = p_session_id $$;

-- The material of an active session the caller has joined, locked.
create function private.ct_material(p_material_id uuid, p_join text) returns public.brainstorming_materials
language plpgsql volatile security definer set search_path = ''
as $$
declare
  material public.brainstorming_materials;
begin
  select * into material from public.brainstorming_materials where id = p_material_id for update;
  if not found or not private.ct_can_read(material.session_id) then
    perform private.ct_refuse('Questo materiale non è disponibile sul tavolo.', 'CT002');
  end if;
  perform private.ct_working_session(material.session_id, p_join);
  if material.removed_at is not null then
    perform private.ct_refuse('Questo materiale non è sul tavolo.', 'CT002');
  end if;
  return material;
end
$$;

-- The canvas state a summary was made from: the materials on the table,
-- their revisions and their votes.
create function private.ct_fingerprint(p_session_id uuid) returns text
language sql stable security definer set search_path = ''
as $$
  select md5(coalesce(string_agg(m.id || ':' || m.revision || ':' || coalesce(m.prototype_version, 0) || ':' ||
    coalesce((select sum(v.value) from public.brainstorming_votes v where v.material_id = m.id), 0)::text,
    ',' order by m.id), ''))
  from public.brainstorming_materials m where m.session_id = p_session_id and m.removed_at is null
$$;

-- Agents of the session's account that may sit at the table (not the persona).
create function private.ct_clean_agents(p_account_id uuid, p_agent_ids uuid[]) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
declare
  wanted uuid[] := coalesce(p_agent_ids, '{}');
begin
  if cardinality(wanted) > 12 or cardinality(wanted) <> (select count(distinct a) from unnest(wanted) a)
     or exists (select 1 from unnest(wanted) a where not exists (
       select 1 from public.agents g where g.id = a and g.account_id = p_account_id and not g.is_tobbin)) then
    perform private.ct_refuse('Seleziona fino a 12 agenti di tua proprietà', 'CT001');
  end if;
  return wanted;
end
$$;

create function private.ct_seat_agents(p_session public.brainstorming_sessions, p_agent_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  wanted uuid[] := private.ct_clean_agents(p_session.account_id, p_agent_ids);
begin
  if exists (select 1 from public.brainstorming_seats s
             where s.session_id = p_session.id and s.agent_id = any (wanted) and s.runner_user_id <> auth.uid()) then
    perform private.ct_refuse('Seleziona fino a 12 agenti di tua proprietà', 'CT001');
  end if;
  delete from public.brainstorming_seats s
  where s.session_id = p_session.id and s.runner_user_id = auth.uid() and s.agent_id <> all (wanted)
    and not exists (select 1 from public.agents g where g.id = s.agent_id and g.is_tobbin);
  insert into public.brainstorming_seats (session_id, account_id, agent_id, runner_user_id)
  select p_session.id, p_session.account_id, a, auth.uid() from unnest(wanted) a
  on conflict do nothing;
end
$$;

-- The project a session may be linked to: one the caller is a member of.
create function private.ct_require_start_project(p_account_id uuid, p_project_id uuid) returns public.projects
language plpgsql stable security definer set search_path = ''
as $$
declare
  project public.projects;
begin
  if p_project_id is null then
    perform private.ct_refuse('Scegli il progetto per avviare il Tavolo creativo.', 'CT001');
  end if;
  select * into project from public.projects where id = p_project_id and account_id = p_account_id;
  if not found or not private.can_read_project(p_project_id) then
    perform private.ct_refuse('Non hai accesso al progetto scelto per il Tavolo creativo.', 'CT003');
  end if;
  if not private.is_project_member(p_project_id) then
    perform private.ct_refuse('Devi essere membro del progetto per avviare il Tavolo creativo.', 'CT003');
  end if;
  return project;
end
$$;

-- Records ----------------------------------------------------------------------

create function private.ct_session_json(p_session_id uuid) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select to_jsonb(s) || jsonb_build_object('project_name', p.name,
    'canvas_fingerprint', private.ct_fingerprint(s.id))
  from public.brainstorming_sessions s left join public.projects p on p.id = s.project_id
  where s.id = p_session_id
$$;

create function private.ct_material_json(p_material public.brainstorming_materials) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select to_jsonb(p_material) - 'account_id'
$$;

-- Sessions ----------------------------------------------------------------------

-- The table the caller sits at, from its open presence in a room.
create function private.ct_caller_table(p_account_id uuid, out room uuid, out table_key text)
language sql stable security definer set search_path = ''
as $$
  select r.room_id, coalesce(r.zone_id, r.seat_id, '')
  from public.office_room_sessions r
  where r.account_id = p_account_id and r.user_id = auth.uid() and r.closed_at is null
  order by r.last_seen_at desc limit 1
$$;

create function private.ct_start(p_title text, p_agent_ids uuid[], p_project_id uuid, p_analysis_id uuid,
                                 p_analysis_revision integer) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.require_current_account();
  title text := btrim(coalesce(p_title, ''));
  project public.projects;
  place_room uuid;
  place_key text;
  session public.brainstorming_sessions;
begin
  if length(title) not between 1 and 150 then
    perform private.ct_refuse('Scrivi un tema per il Tavolo creativo (massimo 150 caratteri).', 'CT001');
  end if;
  project := private.ct_require_start_project(account, p_project_id);
  select t.room, t.table_key into place_room, place_key from private.ct_caller_table(account) t;
  if place_room is not null and exists (
    select 1 from public.brainstorming_sessions
    where room_id = place_room and table_key = place_key and status = 'active') then
    perform private.ct_refuse('Questo tavolo ha già una sessione creativa attiva.', 'CT003');
  end if;
  insert into public.brainstorming_sessions (account_id, project_id, host_user_id, title, room_id, table_key,
                                             analysis_id, analysis_revision)
  values (account, project.id, auth.uid(), title, place_room, place_key, p_analysis_id, p_analysis_revision)
  returning * into session;
  insert into public.brainstorming_views (session_id, view_id, account_id, user_id)
  values (session.id, gen_random_uuid(), account, auth.uid());
  perform private.ct_seat_agents(session, p_agent_ids);
  return private.ct_session_json(session.id);
end
$$;

create function public.office_start_brainstorming(p_title text, p_agent_ids uuid[] default '{}',
                                                  p_project_id uuid default null) returns jsonb
language sql volatile security definer set search_path = ''
as $$ select private.ct_start(p_title, p_agent_ids, p_project_id, null, null) $$;

create function public.office_start_analysis_brainstorming(p_title text, p_agent_ids uuid[], p_project_id uuid,
  p_analysis_id uuid, p_analysis_revision integer) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
begin
  if not exists (select 1 from public.project_analyses where id = p_analysis_id and project_id = p_project_id) then
    perform private.ct_refuse('L’analisi del progetto non è disponibile.', 'CT002');
  end if;
  return private.ct_start(p_title, p_agent_ids, p_project_id, p_analysis_id, p_analysis_revision);
end
$$;

-- The session id of the active table where the caller's presence sits.
create function public.office_find_table_brainstorming(p_presence_id uuid) returns uuid
language plpgsql stable security definer set search_path = ''
as $$
declare
  presence public.office_room_sessions;
begin
  perform private.require_approved_user();
  select * into presence from public.office_room_sessions where id = p_presence_id and user_id = auth.uid();
  if not found then
    perform private.ct_refuse('Entra in una sala riunioni per avviare il tavolo.', 'CT002');
  end if;
  return (select s.id from public.brainstorming_sessions s
          where s.room_id = presence.room_id and s.table_key = coalesce(presence.zone_id, presence.seat_id, '')
            and s.status = 'active' and private.ct_can_read(s.id)
          limit 1);
end
$$;

create function public.office_get_brainstorming_projects() returns jsonb
language sql stable security definer set search_path = ''
as $$
  select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'name', p.name) order by lower(p.name), p.id), '[]')
  from public.projects p
  where p.account_id = private.require_current_account() and private.is_project_member(p.id)
$$;

create function public.office_get_brainstorming_session(p_session_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id);
begin
  return jsonb_build_object(
    'session', private.ct_session_json(session.id),
    'canvas_fingerprint', private.ct_fingerprint(session.id),
    'agents', (select coalesce(jsonb_agg(jsonb_build_object('agent_id', s.agent_id, 'runner_user_id',
                 s.runner_user_id, 'joined_at', s.joined_at, 'name', g.name, 'avatar', g.avatar,
                 'is_tobbin', g.is_tobbin) order by s.joined_at, s.agent_id), '[]')
               from public.brainstorming_seats s join public.agents g on g.id = s.agent_id
               where s.session_id = session.id),
    'materials', (select coalesce(jsonb_agg(private.ct_material_json(m) order by m.created_at, m.id), '[]')
                  from public.brainstorming_materials m where m.session_id = session.id and m.removed_at is null),
    'votes', (select coalesce(jsonb_agg(jsonb_build_object('material_id', v.material_id, 'user_id', v.user_id,
                'agent_id', v.agent_id, 'value', v.value) order by v.created_at), '[]')
              from public.brainstorming_votes v where v.session_id = session.id),
    'messages', (select coalesce(jsonb_agg((to_jsonb(m) - 'account_id') || jsonb_build_object('sender_name',
                   coalesce(nullif(btrim(p.full_name), ''), p.email)) order by m.created_at, m.id), '[]')
                 from public.brainstorming_messages m left join public.profiles p on p.id = m.sender_user_id
                 where m.session_id = session.id),
    'turns', (select coalesce(jsonb_agg(to_jsonb(t) - 'account_id' order by t.created_at), '[]')
              from public.brainstorming_turns t where t.session_id = session.id),
    'task_links', (select coalesce(jsonb_agg(jsonb_build_object('task_id', l.task_id, 'project_id', l.project_id,
                     'draft_id', l.draft_id, 'task_number', t.task_number, 'name', t.name) order by l.created_at), '[]')
                   from public.brainstorming_task_links l join public.tasks t on t.id = l.task_id
                   where l.session_id = session.id),
    'viewers', (select coalesce(jsonb_agg(distinct v.user_id), '[]') from public.brainstorming_views v
                where v.session_id = session.id and v.left_at is null and v.last_seen_at > now() - interval '1 minute'));
end
$$;

-- The list row of a session, as the sessions list and the ideas page show it.
create function private.ct_list_row(p_session public.brainstorming_sessions) returns jsonb
language sql stable security definer set search_path = ''
as $$
  select jsonb_build_object('id', p_session.id, 'title', p_session.title, 'status', p_session.status,
    'project_id', p_session.project_id, 'project_name', (select name from public.projects where id = p_session.project_id),
    'created_at', p_session.created_at, 'last_activity_at', p_session.last_activity_at,
    'idea_count', (select count(*) from public.brainstorming_materials m
                   where m.session_id = p_session.id and m.removed_at is null and m.image_storage_path is null),
    'image_count', (select count(*) from public.brainstorming_materials m
                    where m.session_id = p_session.id and m.removed_at is null and m.image_storage_path is not null),
    'previews', (select coalesce(jsonb_agg(jsonb_build_object('id', m.id, 'title', m.title,
                   'image_storage_path', m.image_storage_path) order by m.created_at desc, m.id), '[]')
                 from (select * from public.brainstorming_materials m where m.session_id = p_session.id
                       and m.removed_at is null and m.kind <> 'sticky' order by m.created_at desc, m.id limit 4) m),
    'agents', (select coalesce(jsonb_agg(jsonb_build_object('id', g.id, 'name', g.name, 'avatar', g.avatar)
                 order by s.joined_at, g.id), '[]')
               from public.brainstorming_seats s join public.agents g on g.id = s.agent_id
               where s.session_id = p_session.id),
    'viewers', (select coalesce(jsonb_agg(jsonb_build_object('id', p.id, 'name',
                  coalesce(nullif(btrim(p.full_name), ''), p.email), 'avatar', p.avatar)), '[]')
                from public.profiles p where p.id in (
                  select v.user_id from public.brainstorming_views v where v.session_id = p_session.id
                  and v.left_at is null and v.last_seen_at > now() - interval '1 minute')))
$$;

-- A page of 24 of the account's creative tables, newest first, after the
-- keyset (p_before, p_before_id).
create function public.office_list_idea_tables(p_before timestamptz default null, p_before_id uuid default null)
returns jsonb
language sql volatile security definer set search_path = ''
as $$
  select coalesce(jsonb_agg(private.ct_list_row(s) order by s.created_at desc, s.id desc), '[]')
  from (select * from public.brainstorming_sessions s
        where s.account_id = private.require_current_account() and private.ct_can_read(s.id)
          and (p_before is null or (s.created_at, s.id) < (p_before, coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
        order by s.created_at desc, s.id desc limit 24) s
$$;

create function public.office_list_brainstorming_sessions(p_before_activity timestamptz default null,
                                                          p_before_id uuid default null) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  account uuid := private.require_current_account();
begin
  return jsonb_build_object(
    'tables', (select coalesce(jsonb_agg(private.ct_list_row(s) order by s.last_activity_at desc, s.id desc), '[]')
               from (select * from public.brainstorming_sessions s
                     where s.account_id = account and private.ct_can_read(s.id)
                       and (p_before_activity is null or (s.last_activity_at, s.id)
                            < (p_before_activity, coalesce(p_before_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
                     order by s.last_activity_at desc, s.id desc limit 24) s),
    'total', (select count(*) from public.brainstorming_sessions s
              where s.account_id = account and private.ct_can_read(s.id)));
end
$$;

create function public.office_set_brainstorming_project(p_session_id uuid, p_project_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può scegliere il progetto della sessione.');
  if session.project_id is not distinct from p_project_id then
    return;
  end if;
  if exists (select 1 from public.brainstorming_task_links where session_id = session.id) then
    perform private.ct_refuse('Il progetto scelto per il Tavolo creativo non può più essere cambiato.', 'CT003');
  end if;
  perform private.ct_require_start_project(session.account_id, p_project_id);
  update public.brainstorming_sessions set project_id = p_project_id, updated_at = now() where id = session.id;
end
$$;

create function public.office_set_brainstorming_agents(p_session_id uuid, p_agent_ids uuid[]) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.', true);
begin
  perform private.ct_seat_agents(session, p_agent_ids);
  perform private.ct_touch(session.id);
end
$$;

-- The persona of the account, seated on the host's computer.
create function public.office_set_brainstorming_tobbin(p_session_id uuid, p_enabled boolean) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.', true);
  persona uuid;
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può aggiungere o togliere Tobbin.');
  if p_enabled is null then
    perform private.ct_refuse('Scegli se aggiungere Tobbin al tavolo.', 'CT001');
  end if;
  select id into persona from public.agents where account_id = session.account_id and is_tobbin limit 1;
  if p_enabled and persona is not null then
    insert into public.brainstorming_seats (session_id, account_id, agent_id, runner_user_id)
    values (session.id, session.account_id, persona, auth.uid()) on conflict do nothing;
  elsif persona is not null then
    delete from public.brainstorming_seats where session_id = session.id and agent_id = persona;
  end if;
  update public.brainstorming_sessions set tobbin_enabled = p_enabled, updated_at = now() where id = session.id;
end
$$;

create function public.office_end_brainstorming(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può concluderlo.');
  update public.brainstorming_sessions set status = 'ended', ended_at = now(), updated_at = now()
  where id = session.id and status = 'active';
end
$$;

create function public.office_reopen_brainstorming(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può concluderlo.');
  if session.status = 'active' then
    return;
  end if;
  if session.room_id is not null and exists (
    select 1 from public.brainstorming_sessions
    where room_id = session.room_id and table_key = session.table_key and status = 'active') then
    perform private.ct_refuse('Questo tavolo ha già una sessione creativa attiva.', 'CT003');
  end if;
  update public.brainstorming_sessions set status = 'active', ended_at = null, updated_at = now(),
    last_activity_at = now() where id = session.id;
end
$$;

create function public.office_delete_brainstorming(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
begin
  perform private.ct_require_host(session, 'Solo chi ha avviato la sessione può eliminarla.');
  delete from public.brainstorming_sessions where id = session.id;
end
$$;

-- A view of the table: joining it lets the caller write; leaving ends that.
create function public.office_touch_brainstorming_view(p_session_id uuid, p_view_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id);
begin
  if p_view_id is null then
    perform private.ct_refuse('Dati non validi.', 'CT001');
  end if;
  insert into public.brainstorming_views as v (session_id, view_id, account_id, user_id)
  values (session.id, p_view_id, session.account_id, auth.uid())
  on conflict (session_id, view_id) do update set last_seen_at = now(), left_at = null
  where v.user_id = auth.uid();
end
$$;

create function public.office_leave_brainstorming_view(p_session_id uuid, p_view_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.ct_session(p_session_id);
  update public.brainstorming_views set left_at = now()
  where session_id = p_session_id and view_id = p_view_id and user_id = auth.uid();
end
$$;

-- Messages ----------------------------------------------------------------------

-- Material ids a message may name: materials on this session's table.
create function private.ct_clean_material_ids(p_session_id uuid, p_ids uuid[], p_limit integer) returns uuid[]
language plpgsql stable security definer set search_path = ''
as $$
declare
  wanted uuid[] := coalesce(p_ids, '{}');
begin
  if cardinality(wanted) > p_limit or cardinality(wanted) <> (select count(distinct a) from unnest(wanted) a) then
    perform private.ct_refuse('Materiali della risposta non validi.', 'CT001');
  end if;
  if exists (select 1 from unnest(wanted) a where not exists (
    select 1 from public.brainstorming_materials m where m.id = a and m.session_id = p_session_id and m.removed_at is null)) then
    perform private.ct_refuse('Questo materiale non è in questa sessione.', 'CT002');
  end if;
  return wanted;
end
$$;

-- A person's message; a message id used before for the same content is a
-- repeated send and is ignored, for another content it is refused.
create function private.ct_post(p_session public.brainstorming_sessions, p_message_id uuid, p_body text,
  p_material_ids uuid[], p_source text, p_purpose text, p_reply_message_id uuid, p_reply_material_id uuid,
  p_attachment_ids uuid[], p_max_length integer) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  body text := btrim(coalesce(p_body, ''));
  materials uuid[] := private.ct_clean_material_ids(p_session.id, p_material_ids, 20);
  attachments uuid[] := private.ct_clean_material_ids(p_session.id, p_attachment_ids, 20);
  earlier public.brainstorming_messages;
begin
  if p_message_id is null or length(body) > p_max_length
     or (body = '' and (cardinality(materials) = 0 or p_purpose <> 'message' or p_reply_message_id is not null
                        or p_reply_material_id is not null)) then
    perform private.ct_refuse('Contributo non valido.', 'CT001');
  end if;
  if coalesce(p_source, 'text') not in ('text', 'voice') then
    perform private.ct_refuse('Contributo non valido.', 'CT001');
  end if;
  select * into earlier from public.brainstorming_messages where id = p_message_id;
  if found then
    if earlier.session_id = p_session.id and earlier.sender_user_id = auth.uid() and earlier.body = body then
      return false;
    end if;
    perform private.ct_refuse('Questo identificativo di richiesta è già stato usato.', 'CT005');
  end if;
  update public.brainstorming_sessions set round_number = round_number + 1, last_activity_at = now(),
    updated_at = now() where id = p_session.id;
  insert into public.brainstorming_messages (id, session_id, account_id, sender_user_id, source, purpose, body,
    material_ids, material_scope, attachment_ids, reply_message_id, reply_material_id, round_number)
  values (p_message_id, p_session.id, p_session.account_id, auth.uid(), coalesce(p_source, 'text'), p_purpose, body,
    materials, case when p_purpose = 'prototype' and cardinality(materials) > 0 then 'selected' end, attachments,
    p_reply_message_id, p_reply_material_id, p_session.round_number + 1);
  return true;
end
$$;

create function public.office_send_brainstorming_message(p_session_id uuid, p_message_id uuid, p_body text,
  p_material_ids uuid[] default '{}', p_source text default 'text') returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.', true);
begin
  perform private.ct_post(session, p_message_id, p_body, p_material_ids, p_source, 'message', null, null, '{}', 12000);
end
$$;

create function public.office_send_brainstorming_prototype_request(p_session_id uuid, p_message_id uuid,
  p_body text, p_material_ids uuid[] default '{}') returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.', true);
begin
  if btrim(coalesce(p_body, '')) = '' then
    perform private.ct_refuse('Richiesta di materiali non valida.', 'CT001');
  end if;
  perform private.ct_post(session, p_message_id, p_body, p_material_ids, 'text', 'prototype', null, null, '{}', 10000);
end
$$;

create function public.office_reply_brainstorming_message(p_session_id uuid, p_parent_message_id uuid,
  p_message_id uuid, p_body text, p_attachment_ids uuid[] default '{}') returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per rispondere.', true);
begin
  if not exists (select 1 from public.brainstorming_messages where id = p_parent_message_id and session_id = session.id)
     or btrim(coalesce(p_body, '')) = '' then
    perform private.ct_refuse('Risposta o messaggio non validi.', 'CT001');
  end if;
  perform private.ct_post(session, p_message_id, p_body, '{}', 'text', 'message', p_parent_message_id, null,
                          p_attachment_ids, 12000);
end
$$;

create function public.office_reply_brainstorming_material(p_session_id uuid, p_material_id uuid,
  p_message_id uuid, p_body text, p_attachment_ids uuid[] default '{}') returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per rispondere.', true);
begin
  if not exists (select 1 from public.brainstorming_materials
                 where id = p_material_id and session_id = session.id and removed_at is null)
     or btrim(coalesce(p_body, '')) = '' then
    perform private.ct_refuse('Risposta o card non valida.', 'CT001');
  end if;
  perform private.ct_post(session, p_message_id, p_body, array[p_material_id], 'text', 'message', null,
                          p_material_id, p_attachment_ids, 12000);
end
$$;

-- Materials ---------------------------------------------------------------------

-- A person's material: an idea or proposal text, a sticky note, or an
-- uploaded image (kind "reference", its file in the session's folder).
-- Saving the same id again is a repeated save and answers the stored one.
create function public.office_save_brainstorming_material(p_session_id uuid, p_material jsonb) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per aggiungere materiali.', true);
  material public.brainstorming_materials;
  material_key uuid;
  material_kind text := p_material ->> 'kind';
  image_path text := p_material ->> 'image_storage_path';
begin
  if jsonb_typeof(p_material) <> 'object' or coalesce(p_material ->> 'id', '') !~ '^[0-9a-fA-F-]{36}$'
     or material_kind is null or material_kind not in ('idea', 'proposal', 'reference', 'sticky')
     or length(coalesce(p_material ->> 'title', '')) > 160 or length(coalesce(p_material ->> 'body', '')) > 12000 then
    perform private.ct_refuse('Materiale non valido.', 'CT001');
  end if;
  material_key := (p_material ->> 'id')::uuid;
  select * into material from public.brainstorming_materials m where m.id = material_key;
  if found then
    if material.session_id <> session.id or material.author_user_id is distinct from auth.uid() then
      perform private.ct_refuse('Il materiale originale non può essere sostituito.', 'CT005');
    end if;
    return private.ct_material_json(material);
  end if;
  if image_path is not null and (material_kind <> 'reference'
     or image_path !~ ('^' || session.account_id || '/' || session.id || '/' || material_key || '/brainstorming/image-[A-Za-z0-9._-]{1,249}$')
     or coalesce(p_material ->> 'content_type', '') not in ('image/png', 'image/jpeg', 'image/webp', 'image/gif')
     or length(coalesce(p_material ->> 'file_name', '')) not between 1 and 255
     or coalesce((p_material ->> 'byte_size')::bigint, 0) not between 1 and 10485760) then
    perform private.ct_refuse('Percorso immagine non valido.', 'CT001');
  end if;
  if image_path is null and material_kind = 'reference' then
    perform private.ct_refuse('Percorso immagine non valido.', 'CT001');
  end if;
  insert into public.brainstorming_materials (id, session_id, account_id, kind, title, body, image_storage_path,
    file_name, content_type, byte_size, sticky_color, position_x, position_y, z_index, author_user_id)
  values (material_key, session.id, session.account_id, material_kind, coalesce(p_material ->> 'title', ''),
    coalesce(p_material ->> 'body', ''), image_path, p_material ->> 'file_name', p_material ->> 'content_type',
    (p_material ->> 'byte_size')::bigint, case when material_kind = 'sticky' then 'sand' end,
    coalesce((p_material ->> 'position_x')::double precision, 40 + 30 * (select count(*) from public.brainstorming_materials
      where session_id = session.id) % 600),
    coalesce((p_material ->> 'position_y')::double precision, 40 + 24 * (select count(*) from public.brainstorming_materials
      where session_id = session.id) % 400),
    1 + coalesce((select max(z_index) from public.brainstorming_materials where session_id = session.id), 0), auth.uid())
  returning * into material;
  perform private.ct_touch(session.id);
  return private.ct_material_json(material);
end
$$;

create function public.office_save_brainstorming_sticky(p_session_id uuid, p_material_id uuid, p_body text,
  p_color text, p_expected_revision integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per aggiungere materiali.', true);
  material public.brainstorming_materials;
begin
  if p_material_id is null or length(coalesce(p_body, '')) > 4000
     or coalesce(p_color, 'sand') not in ('sand', 'sage', 'blue', 'red') then
    perform private.ct_refuse('Post-it non valido.', 'CT001');
  end if;
  select * into material from public.brainstorming_materials where id = p_material_id for update;
  if not found then
    if p_expected_revision is not null then
      perform private.ct_refuse('Il post-it non è più disponibile.', 'CT002');
    end if;
    insert into public.brainstorming_materials (id, session_id, account_id, kind, body, sticky_color, position_x,
      position_y, z_index, author_user_id)
    values (p_material_id, session.id, session.account_id, 'sticky', coalesce(p_body, ''), coalesce(p_color, 'sand'),
      60 + 28 * (select count(*) from public.brainstorming_materials where session_id = session.id) % 600, 60,
      1 + coalesce((select max(z_index) from public.brainstorming_materials where session_id = session.id), 0),
      auth.uid());
  elsif material.session_id <> session.id or material.kind <> 'sticky' or material.removed_at is not null then
    perform private.ct_refuse('Il post-it non è più disponibile.', 'CT002');
  elsif p_expected_revision is null then
    -- a retried creation of the same note
    return;
  elsif material.revision <> p_expected_revision then
    perform private.ct_refuse('Il post-it è cambiato. Ricaricalo prima di modificarlo.', 'CT004');
  else
    update public.brainstorming_materials set body = coalesce(p_body, ''), sticky_color = coalesce(p_color, 'sand'),
      revision = revision + 1, updated_at = now() where id = material.id;
  end if;
  perform private.ct_touch(session.id);
end
$$;

-- Drawn strokes on an image: each {color, width (0..0.1), points [{x, y}]}
-- with coordinates in 0..1 of the image; at most 200 strokes, 20,000 points.
create function public.office_save_brainstorming_annotations(p_material_id uuid, p_strokes jsonb,
                                                             p_expected_revision integer) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  material public.brainstorming_materials := private.ct_material(p_material_id,
    'Entra al tavolo per aggiungere materiali.');
begin
  if material.image_storage_path is null then
    perform private.ct_refuse('Questa immagine non può essere modificata.', 'CT003');
  end if;
  if jsonb_typeof(p_strokes) <> 'array' or jsonb_array_length(p_strokes) > 200 then
    perform private.ct_refuse('Annotazioni non valide.', 'CT001');
  end if;
  if exists (select 1 from jsonb_array_elements(p_strokes) s
             where jsonb_typeof(s) <> 'object' or jsonb_typeof(s -> 'points') <> 'array'
                or jsonb_typeof(s -> 'color') <> 'string' or length(s ->> 'color') > 40) then
    perform private.ct_refuse('Tratto non valido.', 'CT001');
  end if;
  if exists (select 1 from jsonb_array_elements(p_strokes) s
             where jsonb_typeof(s -> 'width') <> 'number' or (s ->> 'width')::numeric not between 0.0005 and 0.1) then
    perform private.ct_refuse('Spessore del tratto non valido.', 'CT001');
  end if;
  if (select coalesce(sum(jsonb_array_length(s -> 'points')), 0) from jsonb_array_elements(p_strokes) s) > 20000 then
    perform private.ct_refuse('Troppi punti nel disegno.', 'CT001');
  end if;
  if exists (select 1 from jsonb_array_elements(p_strokes) s, jsonb_array_elements(s -> 'points') p
             where jsonb_typeof(p -> 'x') <> 'number' or jsonb_typeof(p -> 'y') <> 'number') then
    perform private.ct_refuse('Coordinate non valide.', 'CT001');
  end if;
  if exists (select 1 from jsonb_array_elements(p_strokes) s, jsonb_array_elements(s -> 'points') p
             where (p ->> 'x')::numeric not between 0 and 1 or (p ->> 'y')::numeric not between 0 and 1) then
    perform private.ct_refuse('Le coordinate sono fuori dall’immagine.', 'CT001');
  end if;
  if p_expected_revision is distinct from material.revision then
    perform private.ct_refuse('Sono presenti nuove annotazioni: ricarica prima di salvare', 'CT004');
  end if;
  update public.brainstorming_materials set annotations = p_strokes, revision = revision + 1, updated_at = now()
  where id = material.id;
  perform private.ct_touch(material.session_id);
end
$$;

create function public.office_move_brainstorming_material(p_material_id uuid, p_x double precision,
  p_y double precision, p_expected_revision integer) returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  material public.brainstorming_materials := private.ct_material(p_material_id,
    'Entra al tavolo per spostare materiali.');
begin
  if p_x is null or p_y is null or p_x not between -100000 and 100000 or p_y not between -100000 and 100000
     or p_x = 'NaN' or p_y = 'NaN' then
    perform private.ct_refuse('Posizione del materiale non valida.', 'CT001');
  end if;
  if p_expected_revision is distinct from material.position_revision then
    perform private.ct_refuse('Un altro partecipante ha spostato questo materiale.', 'CT004');
  end if;
  update public.brainstorming_materials set position_x = p_x, position_y = p_y,
    position_revision = position_revision + 1 where id = material.id;
  return material.position_revision + 1;
end
$$;

-- Brings a material to the front; answers its new z-order.
create function public.office_raise_brainstorming_material(p_material_id uuid) returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  material public.brainstorming_materials := private.ct_material(p_material_id,
    'Entra al tavolo per spostare materiali.');
  top integer := (select max(z_index) from public.brainstorming_materials where session_id = material.session_id);
begin
  if material.z_index = top then
    return top;
  end if;
  update public.brainstorming_materials set z_index = top + 1 where id = material.id;
  return top + 1;
end
$$;

create function public.office_remove_brainstorming_material(p_session_id uuid, p_material_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per eliminare materiali.');
begin
  update public.brainstorming_materials set removed_at = now(), updated_at = now()
  where id = p_material_id and session_id = session.id and removed_at is null;
  if not found then
    perform private.ct_refuse('Questo materiale non è sul tavolo.', 'CT002');
  end if;
  perform private.ct_touch(session.id);
end
$$;

create function public.office_restore_brainstorming_material(p_session_id uuid, p_material_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per ripristinare materiali.');
begin
  update public.brainstorming_materials set removed_at = null, updated_at = now()
  where id = p_material_id and session_id = session.id;
  if not found then
    perform private.ct_refuse('Questo materiale non appartiene alla sessione.', 'CT002');
  end if;
  perform private.ct_touch(session.id);
end
$$;

-- A person's vote: 1 or -1, 0 withdraws it. Sticky notes take no votes.
create function public.office_vote_brainstorming_material(p_session_id uuid, p_material_id uuid, p_value integer)
returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id, 'Entra al tavolo per votare.');
begin
  if p_value is null or p_value not in (1, 0, -1) then
    perform private.ct_refuse('Voto non valido.', 'CT001');
  end if;
  if not exists (select 1 from public.brainstorming_materials
                 where id = p_material_id and session_id = session.id and removed_at is null and kind <> 'sticky') then
    perform private.ct_refuse('Questo materiale non è sul tavolo.', 'CT002');
  end if;
  delete from public.brainstorming_votes where material_id = p_material_id and user_id = auth.uid();
  if p_value <> 0 then
    insert into public.brainstorming_votes (material_id, session_id, user_id, value)
    values (p_material_id, session.id, auth.uid(), p_value);
  end if;
  perform private.ct_touch(session.id);
end
$$;

-- Agent turns -------------------------------------------------------------------

-- A seat of the session run on the caller's computer, for a human message
-- it is eligible to answer.
create function private.ct_turn_message(p_session public.brainstorming_sessions, p_message_id uuid, p_agent_id uuid)
returns public.brainstorming_messages
language plpgsql stable security definer set search_path = ''
as $$
declare
  message public.brainstorming_messages;
  seat public.brainstorming_seats;
begin
  select * into seat from public.brainstorming_seats where session_id = p_session.id and agent_id = p_agent_id;
  if not found then
    perform private.ct_refuse('Chi ospita il tavolo non ha condiviso questo agente.', 'CT003');
  end if;
  if seat.runner_user_id <> auth.uid() then
    perform private.ct_refuse('Solo chi ospita l’agente può condividere i progressi del suo turno.', 'CT003');
  end if;
  select * into message from public.brainstorming_messages where id = p_message_id and session_id = p_session.id;
  if not found or message.agent_id is not null or message.source = 'agent' or message.trigger_message_id is not null
     or (message.purpose = 'task_summary' and message.summary_agent_id is distinct from p_agent_id) then
    perform private.ct_refuse('Questo riepilogo non è assegnato a questo agente.', 'CT003');
  end if;
  if p_session.status <> 'active' and message.purpose <> 'task_summary' then
    perform private.ct_refuse('Sessione non disponibile.', 'CT002');
  end if;
  return message;
end
$$;

-- The running turn of that execution, locked; none means it is no longer
-- this computer's to finish.
create function private.ct_running_turn(p_session_id uuid, p_message_id uuid, p_agent_id uuid, p_execution_id uuid)
returns public.brainstorming_turns
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns;
begin
  perform private.ct_session(p_session_id);
  select * into turn from public.brainstorming_turns
  where session_id = p_session_id and message_id = p_message_id and agent_id = p_agent_id
    and execution_id = p_execution_id and runner_user_id = auth.uid() and status = 'running'
  for update;
  return turn;
end
$$;

create function public.office_claim_brainstorming_agent_turn(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id);
begin
  perform private.ct_turn_message(session, p_message_id, p_agent_id);
  if p_execution_id is null then
    perform private.ct_refuse('Dati non validi.', 'CT001');
  end if;
  insert into public.brainstorming_turns (session_id, message_id, agent_id, account_id, execution_id, runner_user_id)
  values (session.id, p_message_id, p_agent_id, session.account_id, p_execution_id, auth.uid())
  on conflict do nothing;
  return found;
end
$$;

-- A person asks a failed turn to run again; its runner then claims it.
create function public.office_retry_brainstorming_agent_turn(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_working_session(p_session_id,
    'Entra al tavolo per inviare messaggi.');
begin
  update public.brainstorming_turns set retry_requested = true, updated_at = now()
  where session_id = session.id and message_id = p_message_id and agent_id = p_agent_id
    and execution_id = p_execution_id and status = 'failed' and not retry_requested;
  return found;
end
$$;

create function public.office_claim_brainstorming_agent_retry(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid, p_previous_execution_id uuid) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id);
begin
  perform private.ct_turn_message(session, p_message_id, p_agent_id);
  update public.brainstorming_turns set execution_id = p_execution_id, runner_user_id = auth.uid(),
    status = 'running', stage = 'queued', draft_text = '', error = null, retry_requested = false,
    finished_at = null, updated_at = now()
  where message_id = p_message_id and agent_id = p_agent_id and execution_id = p_previous_execution_id
    and status = 'failed' and retry_requested;
  return found;
end
$$;

create function public.office_update_brainstorming_agent_progress(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid, p_stage text, p_draft_text text) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns := private.ct_running_turn(p_session_id, p_message_id, p_agent_id, p_execution_id);
begin
  if p_stage is null or p_stage not in ('queued', 'thinking', 'generating', 'answering')
     or length(coalesce(p_draft_text, '')) > 5000 then
    perform private.ct_refuse('Avanzamento dell’agente non valido.', 'CT001');
  end if;
  if turn.execution_id is null then
    return false;
  end if;
  update public.brainstorming_turns set stage = p_stage, draft_text = coalesce(p_draft_text, ''), updated_at = now()
  where execution_id = p_execution_id;
  return true;
end
$$;

-- Stores an agent's contribution: its message, its new materials and its
-- votes, in one step; or the turn's failure when p_error is given.
create function private.ct_publish(p_turn public.brainstorming_turns, p_body text, p_materials jsonb,
                                   p_votes jsonb, p_error text) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_turn.session_id, true);
  item jsonb;
  new_material uuid;
  new_ids uuid[] := '{}';
begin
  if p_error is not null then
    update public.brainstorming_turns set status = 'failed', error = left(p_error, 2000), finished_at = now(),
      updated_at = now() where execution_id = p_turn.execution_id;
    return;
  end if;
  if jsonb_typeof(coalesce(p_materials, '[]')) <> 'array' or jsonb_array_length(coalesce(p_materials, '[]')) > 20 then
    perform private.ct_refuse('Materiali dell’agente non validi.', 'CT001');
  end if;
  if jsonb_typeof(coalesce(p_votes, '[]')) <> 'array' then
    perform private.ct_refuse('Voti dell’agente non validi.', 'CT001');
  end if;
  for item in select * from jsonb_array_elements(coalesce(p_materials, '[]')) loop
    if jsonb_typeof(item) <> 'object' or coalesce(item ->> 'id', '') !~ '^[0-9a-fA-F-]{36}$'
       or coalesce(item ->> 'kind', '') not in ('idea', 'proposal')
       or length(coalesce(item ->> 'title', '')) > 160 or length(coalesce(item ->> 'body', '')) > 12000
       or (item ->> 'image_storage_path' is not null and (item ->> 'image_storage_path') !~
           ('^' || session.account_id || '/' || session.id || '/' || (item ->> 'id') || '/brainstorming/proposal\.(png|jpg|webp|gif)$'))
    then
      perform private.ct_refuse('Materiali dell’agente non validi.', 'CT001');
    end if;
    new_material := (item ->> 'id')::uuid;
    if exists (select 1 from public.brainstorming_materials where id = new_material) then
      perform private.ct_refuse('Questo identificativo di contributo è già stato usato.', 'CT005');
    end if;
    insert into public.brainstorming_materials (id, session_id, account_id, kind, title, body, image_storage_path,
      file_name, content_type, byte_size, position_x, position_y, z_index, agent_id, message_id)
    values (new_material, session.id, session.account_id, item ->> 'kind', coalesce(item ->> 'title', ''),
      coalesce(item ->> 'body', ''), item ->> 'image_storage_path', item ->> 'file_name', item ->> 'content_type',
      (item ->> 'byte_size')::bigint,
      80 + 34 * (select count(*) from public.brainstorming_materials where session_id = session.id) % 640,
      120 + 26 * (select count(*) from public.brainstorming_materials where session_id = session.id) % 420,
      1 + coalesce((select max(z_index) from public.brainstorming_materials where session_id = session.id), 0),
      p_turn.agent_id, p_turn.message_id);
    new_ids := new_ids || new_material;
  end loop;
  if (select count(*) <> count(distinct v ->> 'material_id') from jsonb_array_elements(coalesce(p_votes, '[]')) v) then
    perform private.ct_refuse('Voto duplicato.', 'CT001');
  end if;
  for item in select * from jsonb_array_elements(coalesce(p_votes, '[]')) loop
    if coalesce(item ->> 'material_id', '') !~ '^[0-9a-fA-F-]{36}$' or coalesce(item ->> 'value', '') not in ('1', '-1')
       or not exists (select 1 from public.brainstorming_materials m where m.id = (item ->> 'material_id')::uuid
                      and m.session_id = session.id and m.removed_at is null and m.kind <> 'sticky'
                      and m.id <> all (new_ids)) then
      perform private.ct_refuse('Voto dell’agente non valido.', 'CT001');
    end if;
    delete from public.brainstorming_votes where material_id = (item ->> 'material_id')::uuid and agent_id = p_turn.agent_id;
    insert into public.brainstorming_votes (material_id, session_id, agent_id, value)
    values ((item ->> 'material_id')::uuid, session.id, p_turn.agent_id, (item ->> 'value')::smallint);
  end loop;
  if btrim(coalesce(p_body, '')) <> '' or cardinality(new_ids) > 0 then
    insert into public.brainstorming_messages (id, session_id, account_id, agent_id, source, body, material_ids,
      trigger_message_id, round_number)
    values (gen_random_uuid(), session.id, session.account_id, p_turn.agent_id, 'agent', left(btrim(coalesce(p_body, '')), 12000),
      new_ids, p_turn.message_id, session.round_number);
  end if;
  update public.brainstorming_turns set status = 'finished', stage = 'answering', draft_text = '',
    finished_at = now(), updated_at = now() where execution_id = p_turn.execution_id;
  perform private.ct_touch(session.id);
end
$$;

create function public.office_finish_brainstorming_agent_turn(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid, p_body text default null, p_materials jsonb default '[]',
  p_votes jsonb default '[]', p_error text default null) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns := private.ct_running_turn(p_session_id, p_message_id, p_agent_id, p_execution_id);
begin
  if turn.execution_id is null then
    return false;
  end if;
  perform private.ct_publish(turn, p_body, p_materials, p_votes, p_error);
  return true;
end
$$;

-- A contribution with prototypes: each uploaded version becomes a
-- prototype material of its own, or the next version of one this agent
-- made, when it names it and the version it was based on.
create function public.office_finish_brainstorming_prototype_turn(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid, p_body text, p_materials jsonb, p_votes jsonb, p_prototypes jsonb)
returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns := private.ct_running_turn(p_session_id, p_message_id, p_agent_id, p_execution_id);
  session public.brainstorming_sessions;
  item jsonb;
  material public.brainstorming_materials;
  proto_material uuid;
  next_version integer;
begin
  if turn.execution_id is null then
    return false;
  end if;
  session := private.ct_session(p_session_id);
  if jsonb_typeof(p_prototypes) <> 'array' or jsonb_array_length(p_prototypes) not between 1 and 20 then
    perform private.ct_refuse('Il prototipo deve essere un HTML autonomo entro 5 MB, con script e stili inclusi e immagini incorporate.', 'CT001');
  end if;
  perform private.ct_publish(turn, p_body, p_materials, p_votes, null);
  for item in select * from jsonb_array_elements(p_prototypes) loop
    proto_material := (item ->> 'material_id')::uuid;
    if coalesce(item ->> 'id', '') !~ '^[0-9a-fA-F-]{36}$' or coalesce((item ->> 'byte_size')::bigint, 0) not between 1 and 5242880
       or coalesce(item ->> 'storage_path', '') !~ ('^' || session.account_id || '/' || session.id || '/' || proto_material
                                                    || '/' || (item ->> 'id') || '\.html$') then
      perform private.ct_refuse('Il prototipo deve essere un HTML autonomo entro 5 MB, con script e stili inclusi e immagini incorporate.', 'CT001');
    end if;
    select * into material from public.brainstorming_materials where id = proto_material for update;
    if found then
      if material.session_id <> session.id or material.agent_id is distinct from turn.agent_id
         or material.prototype_version is null then
        perform private.ct_refuse('Solo l’autore può modificare questo prototipo.', 'CT003');
      end if;
      if coalesce((item ->> 'base_version')::integer, 0) <> material.prototype_version then
        perform private.ct_refuse('Il prototipo ha una nuova versione. Riaprilo prima di modificarlo.', 'CT004');
      end if;
      next_version := material.prototype_version + 1;
      update public.brainstorming_materials set prototype_version = next_version,
        title = coalesce(left(item ->> 'title', 160), title), body = coalesce(left(item ->> 'body', 12000), body),
        revision = revision + 1, updated_at = now() where id = material.id;
    else
      next_version := 1;
      insert into public.brainstorming_materials (id, session_id, account_id, kind, title, body, position_x,
        position_y, z_index, agent_id, message_id, prototype_version)
      values (proto_material, session.id, session.account_id, 'proposal', coalesce(left(item ->> 'title', 160), ''),
        coalesce(left(item ->> 'body', 12000), ''), 120, 160,
        1 + coalesce((select max(z_index) from public.brainstorming_materials where session_id = session.id), 0),
        turn.agent_id, turn.message_id, 1);
    end if;
    insert into public.brainstorming_prototype_versions (id, material_id, session_id, account_id, version,
      base_version, title, body, storage_path, byte_size, agent_id)
    values ((item ->> 'id')::uuid, proto_material, session.id, session.account_id, next_version,
      coalesce((item ->> 'base_version')::integer, 0), coalesce(left(item ->> 'title', 160), ''),
      coalesce(left(item ->> 'body', 12000), ''), item ->> 'storage_path', (item ->> 'byte_size')::bigint, turn.agent_id);
  end loop;
  return true;
end
$$;

-- The host asks one shared agent for the summary of the table.
create function public.office_request_brainstorming_task_summary(p_session_id uuid, p_message_id uuid,
                                                                 p_agent_id uuid default null) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
  agent uuid := p_agent_id;
begin
  perform private.ct_require_host(session, 'Solo chi ha avviato la sessione può creare i task.');
  if session.project_id is null then
    perform private.ct_refuse('Scegli il progetto di questa sessione prima di creare i task.', 'CT003');
  end if;
  if agent is null then
    select s.agent_id into agent from public.brainstorming_seats s join public.agents g on g.id = s.agent_id
    where s.session_id = session.id and s.runner_user_id = auth.uid() and not g.is_tobbin
    order by s.joined_at, s.agent_id limit 1;
  end if;
  if agent is null or not exists (select 1 from public.brainstorming_seats
                                  where session_id = session.id and agent_id = agent) then
    perform private.ct_refuse('Condividi almeno un agente configurato per preparare il riepilogo.', 'CT003');
  end if;
  if (select count(*) from public.brainstorming_materials where session_id = session.id and removed_at is null)
     not between 1 and 200 then
    perform private.ct_refuse('Lascia sul tavolo da 1 a 200 materiali per preparare i task.', 'CT001');
  end if;
  if p_message_id is null or exists (select 1 from public.brainstorming_messages where id = p_message_id) then
    perform private.ct_refuse('Questo identificativo di richiesta è già stato usato.', 'CT005');
  end if;
  insert into public.brainstorming_messages (id, session_id, account_id, sender_user_id, source, purpose, body,
    summary_agent_id, summary_fingerprint, round_number)
  values (p_message_id, session.id, session.account_id, auth.uid(), 'system', 'task_summary', '', agent,
    private.ct_fingerprint(session.id), session.round_number);
  perform private.ct_touch(session.id);
end
$$;

-- The summary an agent prepared: {body, tasks: [{title, description,
-- material_ids, ...}]}, naming only materials still on the table.
create function public.office_finish_brainstorming_task_summary(p_session_id uuid, p_message_id uuid,
  p_agent_id uuid, p_execution_id uuid, p_result jsonb) returns boolean
language plpgsql volatile security definer set search_path = ''
as $$
declare
  turn public.brainstorming_turns := private.ct_running_turn(p_session_id, p_message_id, p_agent_id, p_execution_id);
begin
  if turn.execution_id is null then
    return false;
  end if;
  if jsonb_typeof(p_result) <> 'object' or jsonb_typeof(p_result -> 'tasks') <> 'array'
     or exists (select 1 from jsonb_array_elements(p_result -> 'tasks') t
                where jsonb_typeof(t) <> 'object' or jsonb_typeof(t -> 'material_ids') <> 'array') then
    perform private.ct_refuse('Riepilogo non valido.', 'CT001');
  end if;
  if exists (select 1 from jsonb_array_elements(p_result -> 'tasks') t, jsonb_array_elements_text(t -> 'material_ids') m
             where m !~ '^[0-9a-fA-F-]{36}$' or not exists (
               select 1 from public.brainstorming_materials x
               where x.id = m::uuid and x.session_id = turn.session_id and x.removed_at is null)) then
    perform private.ct_refuse('Il riepilogo usa materiali che non sono sul tavolo.', 'CT001');
  end if;
  update public.brainstorming_turns set status = 'finished', result = p_result, draft_text = '', finished_at = now(),
    updated_at = now() where execution_id = p_execution_id;
  return true;
end
$$;

-- Tasks from the summary ----------------------------------------------------------

-- Each draft {id, name, description, status, start_date, end_date,
-- material_ids, prototype_versions [{material_id, version_id}],
-- assignee_ids, agent_ids, review_checklist, attachments [{id, file_name,
-- content_type, byte_size, storage_path}]} becomes a task of the session's
-- project, once; the session then ends.
create function public.office_create_brainstorming_tasks(p_session_id uuid, p_project_id uuid, p_drafts jsonb,
                                                         p_canvas_fingerprint text) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
  draft jsonb;
  attachment jsonb;
  version jsonb;
  task public.tasks;
  created jsonb := '[]';
  draft_key uuid;
  materials uuid[];
begin
  perform private.ct_require_host(session, 'Solo chi ha avviato la sessione può creare i task.');
  if session.project_id is null then
    perform private.ct_refuse('Scegli il progetto di questa sessione prima di creare i task.', 'CT003');
  end if;
  if p_project_id is distinct from session.project_id then
    perform private.ct_refuse('I task devono appartenere al progetto scelto per il Tavolo creativo.', 'CT003');
  end if;
  if not private.can_write_project(session.project_id) then
    perform private.ct_refuse('Ti serve il permesso di creare task in questo progetto.', '42501');
  end if;
  if jsonb_typeof(p_drafts) <> 'array' or jsonb_array_length(p_drafts) not between 1 and 20 then
    perform private.ct_refuse('Seleziona da 1 a 20 task', 'CT001');
  end if;
  if p_canvas_fingerprint is distinct from private.ct_fingerprint(session.id) then
    perform private.ct_refuse('Il tavolo è cambiato: aggiorna il riepilogo prima di creare i task.', 'CT004');
  end if;
  for draft in select * from jsonb_array_elements(p_drafts) loop
    if jsonb_typeof(draft) <> 'object' or coalesce(draft ->> 'id', '') !~ '^[0-9a-fA-F-]{36}$'
       or length(btrim(coalesce(draft ->> 'name', ''))) not between 1 and 150
       or length(coalesce(draft ->> 'description', '')) > 2000
       or jsonb_typeof(coalesce(draft -> 'material_ids', 'null')) <> 'array'
       or jsonb_typeof(coalesce(draft -> 'attachments', '[]')) <> 'array'
       or jsonb_array_length(coalesce(draft -> 'attachments', '[]')) > 20 then
      perform private.ct_refuse('Task del riepilogo non valido.', 'CT001');
    end if;
    draft_key := (draft ->> 'id')::uuid;
    if exists (select 1 from public.brainstorming_task_links l where l.session_id = session.id and l.draft_id = draft_key) then
      continue;
    end if;
    materials := array(select m::uuid from jsonb_array_elements_text(draft -> 'material_ids') m);
    if cardinality(materials) not between 1 and 20 or exists (select 1 from unnest(materials) m where not exists (
         select 1 from public.brainstorming_materials x where x.id = m and x.session_id = session.id and x.removed_at is null)) then
      perform private.ct_refuse('Ogni task proposto deve partire da almeno un materiale apprezzato.', 'CT001');
    end if;
    if exists (select 1 from public.brainstorming_materials x where x.id = any (materials) and x.prototype_version is not null
               and not exists (select 1 from jsonb_array_elements(coalesce(draft -> 'prototype_versions', '[]')) v
                               join public.brainstorming_prototype_versions pv on pv.id::text = v ->> 'version_id'
                               where v ->> 'material_id' = x.id::text and pv.material_id = x.id)) then
      perform private.ct_refuse('Scegli una versione per ogni prototipo collegato al task.', 'CT001');
    end if;
    if exists (select 1 from jsonb_array_elements_text(coalesce(draft -> 'assignee_ids', '[]')) a
               where not exists (select 1 from public.project_members pm
                                 where pm.project_id = session.project_id and pm.user_id::text = a)) then
      perform private.ct_refuse('Scegli gli assegnatari tra i membri del progetto.', 'CT001');
    end if;
    task := public.create_task_atomic(session.account_id, session.project_id, null,
      jsonb_strip_nulls(jsonb_build_object('name', btrim(draft ->> 'name'), 'description', draft ->> 'description',
        'status', draft ->> 'status', 'start_date', draft ->> 'start_date', 'end_date', draft ->> 'end_date',
        'review_checklist', draft -> 'review_checklist')),
      '[]',
      case when draft ? 'assignee_ids' then array(select a::uuid from jsonb_array_elements_text(draft -> 'assignee_ids') a) end,
      case when draft ? 'agent_ids' then private.ct_clean_agents(session.account_id,
        array(select a::uuid from jsonb_array_elements_text(draft -> 'agent_ids') a)) end);
    insert into public.brainstorming_task_links (task_id, session_id, account_id, project_id, draft_id)
    values (task.id, session.id, session.account_id, session.project_id, draft_key);
    insert into public.brainstorming_task_materials (task_id, material_id, session_id, account_id, prototype_version_id)
    select task.id, m, session.id, session.account_id,
           (select (v ->> 'version_id')::uuid from jsonb_array_elements(coalesce(draft -> 'prototype_versions', '[]')) v
            where v ->> 'material_id' = m::text limit 1)
    from unnest(materials) m;
    for attachment in select * from jsonb_array_elements(coalesce(draft -> 'attachments', '[]')) loop
      if coalesce(attachment ->> 'storage_path', '') !~ ('^' || session.account_id || '/' || session.project_id || '/'
                                                         || session.id || '/brainstorming/[^/]+$') then
        perform private.ct_refuse('Carica il file prima di pubblicare la proposta.', 'CT001');
      end if;
      insert into public.task_attachments (id, account_id, project_id, task_id, file_name, content_type, byte_size,
                                           storage_path, uploaded_by)
      values ((attachment ->> 'id')::uuid, session.account_id, session.project_id, task.id, attachment ->> 'file_name',
              attachment ->> 'content_type', (attachment ->> 'byte_size')::bigint, attachment ->> 'storage_path',
              auth.uid());
    end loop;
    created := created || jsonb_build_array(jsonb_build_object('id', task.id, 'task_number', task.task_number,
                                                               'name', task.name, 'project_id', task.project_id));
  end loop;
  update public.brainstorming_sessions set status = 'ended', ended_at = now(), updated_at = now(),
    last_activity_at = now() where id = session.id;
  return created;
end
$$;

-- Prototypes --------------------------------------------------------------------

-- The host confirms the most voted prototype as the project's prototype.
create function public.office_confirm_brainstorming_prototype(p_session_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
declare
  session public.brainstorming_sessions := private.ct_session(p_session_id, true);
  candidate uuid;
begin
  perform private.ct_require_host(session, 'Solo chi ospita il tavolo può confermare il prototipo.');
  select m.id into candidate from public.brainstorming_materials m
  where m.session_id = session.id and m.removed_at is null and m.prototype_version is not null
  order by coalesce((select sum(v.value) from public.brainstorming_votes v where v.material_id = m.id), 0) desc,
           m.updated_at desc, m.id desc
  limit 1;
  if candidate is null then
    perform private.ct_refuse('Nessun prototipo da confermare.', 'CT002');
  end if;
  update public.brainstorming_sessions set confirmed_prototype_material_id = candidate, updated_at = now()
  where id = session.id;
end
$$;

-- The latest confirmed prototype of a project, at its latest version.
create function public.office_get_project_prototype(p_project_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_project(p_project_id);
  return (select jsonb_build_object('session_id', s.id, 'material_id', m.id, 'version_id', v.id, 'version', v.version,
                                    'title', v.title, 'body', v.body, 'storage_path', v.storage_path,
                                    'confirmed_at', s.updated_at)
          from public.brainstorming_sessions s
          join public.brainstorming_materials m on m.id = s.confirmed_prototype_material_id
          join public.brainstorming_prototype_versions v on v.material_id = m.id and v.version = m.prototype_version
          where s.project_id = p_project_id and private.ct_can_read(s.id)
          order by s.updated_at desc limit 1);
end
$$;

create function public.office_get_brainstorming_prototype_versions(p_material_id uuid) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
declare
  owner_session uuid := (select m.session_id from public.brainstorming_materials m where m.id = p_material_id);
begin
  perform private.require_approved_user();
  if owner_session is null or not private.ct_can_read(owner_session) then
    perform private.ct_refuse('Questo materiale non è disponibile sul tavolo.', 'CT002');
  end if;
  return (select coalesce(jsonb_agg(jsonb_build_object('id', v.id, 'material_id', v.material_id, 'version', v.version,
                                                       'base_version', v.base_version, 'title', v.title, 'body', v.body,
                                                       'storage_path', v.storage_path, 'byte_size', v.byte_size,
                                                       'created_at', v.created_at) order by v.version), '[]')
          from public.brainstorming_prototype_versions v where v.material_id = p_material_id);
end
$$;

-- The materials behind tasks made at a creative table, for the tasks the
-- caller reaches; a prototype carries the version chosen for the task.
create function public.office_get_brainstorming_task_materials(p_task_ids uuid[]) returns jsonb
language plpgsql stable security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  if cardinality(coalesce(p_task_ids, '{}')) > 200 then
    perform private.ct_refuse('Dati non validi.', 'CT001');
  end if;
  return (select coalesce(jsonb_agg(jsonb_build_object('task_id', tm.task_id, 'material_id', m.id, 'id', m.id,
            'session_id', m.session_id, 'kind', m.kind, 'title', m.title, 'body', m.body,
            'image_storage_path', m.image_storage_path, 'annotations', m.annotations,
            'prototype_version', m.prototype_version,
            'prototype_reference', case when m.prototype_version is null then null
              else (select jsonb_build_object('id', v.id, 'material_id', v.material_id, 'version', v.version,
                                              'title', v.title, 'storage_path', v.storage_path)
                    from public.brainstorming_prototype_versions v where v.id = tm.prototype_version_id) end)
            order by tm.task_id, m.created_at, m.id), '[]')
          from public.brainstorming_task_materials tm
          join public.brainstorming_materials m on m.id = tm.material_id
          where tm.task_id = any (p_task_ids) and private.can_read_task(tm.task_id));
end
$$;

revoke execute on function private.ct_can_read(uuid), private.ct_refuse(text, text), private.ct_session(uuid, boolean),
  private.ct_working_session(uuid, text, boolean), private.ct_require_host(public.brainstorming_sessions, text),
  private.ct_touch(uuid), private.ct_material(uuid, text), private.ct_fingerprint(uuid),
  private.ct_clean_agents(uuid, uuid[]), private.ct_seat_agents(public.brainstorming_sessions, uuid[]),
  private.ct_require_start_project(uuid, uuid), private.ct_session_json(uuid),
  private.ct_material_json(public.brainstorming_materials), private.ct_caller_table(uuid),
  private.ct_start(text, uuid[], uuid, uuid, integer), private.ct_list_row(public.brainstorming_sessions),
  private.ct_clean_material_ids(uuid, uuid[], integer),
  private.ct_post(public.brainstorming_sessions, uuid, text, uuid[], text, text, uuid, uuid, uuid[], integer),
  private.ct_turn_message(public.brainstorming_sessions, uuid, uuid),
  private.ct_running_turn(uuid, uuid, uuid, uuid),
  private.ct_publish(public.brainstorming_turns, text, jsonb, jsonb, text) from public, anon;
grant execute on function private.ct_can_read(uuid) to authenticated, service_role;

select private.open_to_members(
  'office_start_brainstorming(text, uuid[], uuid)',
  'office_start_analysis_brainstorming(text, uuid[], uuid, uuid, integer)',
  'office_find_table_brainstorming(uuid)', 'office_get_brainstorming_projects()',
  'office_get_brainstorming_session(uuid)', 'office_list_idea_tables(timestamptz, uuid)',
  'office_list_brainstorming_sessions(timestamptz, uuid)', 'office_set_brainstorming_project(uuid, uuid)',
  'office_set_brainstorming_agents(uuid, uuid[])', 'office_set_brainstorming_tobbin(uuid, boolean)',
  'office_end_brainstorming(uuid)', 'office_reopen_brainstorming(uuid)', 'office_delete_brainstorming(uuid)',
  'office_touch_brainstorming_view(uuid, uuid)', 'office_leave_brainstorming_view(uuid, uuid)',
  'office_send_brainstorming_message(uuid, uuid, text, uuid[], text)',
  'office_send_brainstorming_prototype_request(uuid, uuid, text, uuid[])',
  'office_reply_brainstorming_message(uuid, uuid, uuid, text, uuid[])',
  'office_reply_brainstorming_material(uuid, uuid, uuid, text, uuid[])',
  'office_save_brainstorming_material(uuid, jsonb)', 'office_save_brainstorming_sticky(uuid, uuid, text, text, integer)',
  'office_save_brainstorming_annotations(uuid, jsonb, integer)',
  'office_move_brainstorming_material(uuid, double precision, double precision, integer)',
  'office_raise_brainstorming_material(uuid)', 'office_remove_brainstorming_material(uuid, uuid)',
  'office_restore_brainstorming_material(uuid, uuid)', 'office_vote_brainstorming_material(uuid, uuid, integer)',
  'office_claim_brainstorming_agent_turn(uuid, uuid, uuid, uuid)',
  'office_retry_brainstorming_agent_turn(uuid, uuid, uuid, uuid)',
  'office_claim_brainstorming_agent_retry(uuid, uuid, uuid, uuid, uuid)',
  'office_update_brainstorming_agent_progress(uuid, uuid, uuid, uuid, text, text)',
  'office_finish_brainstorming_agent_turn(uuid, uuid, uuid, uuid, text, jsonb, jsonb, text)',
  'office_finish_brainstorming_prototype_turn(uuid, uuid, uuid, uuid, text, jsonb, jsonb, jsonb)',
  'office_request_brainstorming_task_summary(uuid, uuid, uuid)',
  'office_finish_brainstorming_task_summary(uuid, uuid, uuid, uuid, jsonb)',
  'office_create_brainstorming_tasks(uuid, uuid, jsonb, text)', 'office_confirm_brainstorming_prototype(uuid)',
  'office_get_project_prototype(uuid)', 'office_get_brainstorming_prototype_versions(uuid)',
  'office_get_brainstorming_task_materials(uuid[])');

alter publication supabase_realtime add table public.brainstorming_sessions, public.brainstorming_messages,
  public.brainstorming_materials, public.brainstorming_turns;
