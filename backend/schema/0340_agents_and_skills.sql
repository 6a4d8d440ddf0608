-- The account's AI agents, their skills, each user's model choice for an
-- agent, and the MCP server definitions the agent hosts start.
--
-- Agents are read by every member of their account. Writing them takes the
-- account permissions "agent.create" and "agent.write"; the persona member
-- (is_tobbin) changes only through configure_tobbin_member. An agent's
-- skill list is replaced only as a whole, by one procedure (0341), so a
-- failed replace never leaves the agent without its skills.

-- Error codes (scheme in 0300): area AG, beside 42501 for access refusals.
--   AG001 Agente non trovato
--   AG002 Il nome dell'agente è obbligatorio. / ... al massimo 100 caratteri. /
--         La descrizione dell'agente può avere al massimo 500 caratteri. / Avatar dell'agente non valido.
--   AG003 Capability profile: ... (the four texts of the agent editor)
--   AG004 Invalid agent quality review correction limit
--   AG005 Skill non trovata in questo account. / Elenco delle skill non valido.
--   AG006 Il progetto della skill non appartiene all'account. / Server MCP e progetto
--         appartengono ad account diversi. / Il progetto non appartiene all'account.
--   AG007 L'agente non fa parte dell'account del task. / L'assegnatario non fa parte
--         dell'account. / Il destinatario non fa parte dell'account.
--   AG008 Il task è già in esecuzione su un altro computer. / ... su un computer.
--   AG009 Criteri di accettazione non validi. / Report della verifica non valido. / Fase non valida.
--   AG010 Risposta non trovata. / Messaggio non trovato. / Proposta di task non trovata.
--   AG011 Scrivi il messaggio della richiesta. / La richiesta può avere al massimo 4000 caratteri.
--   AG012 Computer non trovato. / Richiesta non trovata.
--   AG013 Il computer non è in linea.
--   AG014 Il computer non ha una cartella per questo progetto.
--   AG015 Dati della richiesta non validi (the text names what is missing or wrong).
--   AG016 L'esecuzione della coda è già conclusa. / Il task non fa parte di questa coda. /
--         Nessun agente assegnato al task.
--   AG017 Le impostazioni di merge sono cambiate. Riprova.   (p_expected_settings guard)
--   AG018 Proposta di task non valida.
-- A lost work lease is no error: renewals and closing calls answer false.

-- How long a work lease lives without a renewal. Holders renew every 30 s,
-- so a lease survives two lost renewals before another computer may take it.
create function private.work_lease_ttl() returns interval
language sql immutable
as $$ select interval '90 seconds' $$;

-- Remote procedures are for signed-in callers only: anonymous callers may
-- not run them at all (each procedure still checks its caller).
create function private.open_to_members(variadic p_signatures text[]) returns void
language plpgsql volatile
as $$
declare
  signature text;
begin
  foreach signature in array p_signatures loop
    execute format('revoke execute on function public.%s from public, anon', signature);
    execute format('grant execute on function public.%s to authenticated, service_role', signature);
  end loop;
end
$$;

-- The task, which the caller must reach (p_access 'read') or be allowed to
-- change (p_access 'write'); refuses otherwise, as the task procedures do.
create function private.require_task(p_task_id uuid, p_access text default 'read') returns public.tasks
language plpgsql stable security definer set search_path = ''
as $$
declare
  task public.tasks;
begin
  perform private.require_approved_user();
  select * into task from public.tasks where id = p_task_id;
  if not found or not private.can_read_task(p_task_id) then
    raise exception 'Task non trovato.' using errcode = 'TK001';
  end if;
  if p_access = 'write' and not private.can_write_task(p_task_id) then
    raise exception 'Non hai il permesso di modificare questo task.' using errcode = '42501';
  end if;
  return task;
end
$$;

-- Agents ---------------------------------------------------------------------

create table public.agents (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  name text not null check (length(btrim(name)) between 1 and 100),
  avatar text not null default 'spark' check (length(avatar) between 1 and 500),
  description text not null default '' check (length(description) <= 500),
  provider text not null default '' check (length(provider) <= 100),
  model text not null default '' check (length(model) <= 200),
  image_provider text not null default '' check (length(image_provider) <= 100),
  image_model text not null default '' check (length(image_model) <= 200),
  capability_profile jsonb,
  quality_review_max_corrections integer check (quality_review_max_corrections between 0 and 2),
  is_tobbin boolean not null default false,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index agents_account_name_idx on public.agents (account_id, name, id);
-- One persona member per account.
create unique index agents_one_tobbin on public.agents (account_id) where is_tobbin;

-- Uploaded avatars live under the agent's account in the "agent-avatars"
-- bucket; a path into another account would show that account's image.
create function private.check_agent_avatar() returns trigger
language plpgsql
as $$
begin
  if new.avatar like 'upload:%'
     and split_part(substr(new.avatar, 8), '/', 1) <> new.account_id::text then
    raise exception using message = 'Avatar dell''agente non valido.', errcode = 'AG002';
  end if;
  return new;
end
$$;

-- API roles change only the editable fields, and never the persona member
-- (its settings go through configure_tobbin_member).
create function private.keep_agent_fixed_fields() returns trigger
language plpgsql
as $$
begin
  if current_user in ('anon', 'authenticated')
     and (old.is_tobbin or (new.id, new.account_id, new.is_tobbin, new.created_by, new.created_at)
                           is distinct from (old.id, old.account_id, old.is_tobbin, old.created_by, old.created_at)) then
    raise exception using message = 'Questo campo dell''agente non può essere modificato.', errcode = '42501';
  end if;
  return new;
end
$$;

create trigger agents_check_avatar before insert or update of avatar on public.agents
  for each row execute function private.check_agent_avatar();
create trigger agents_keep_fixed_fields before update on public.agents
  for each row execute function private.keep_agent_fixed_fields();
create trigger agents_touch before update on public.agents
  for each row execute function private.touch_updated_at();

-- Skills -----------------------------------------------------------------------

-- An account skill (origin "account": account_id set, project_id null for
-- the whole account) or a personal skill of one user (origin "user":
-- account_id null, user_id the owner).
create table public.skills (
  id uuid primary key default gen_random_uuid(),
  account_id uuid references public.accounts (id) on delete cascade,
  user_id uuid references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete cascade,
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  slug text not null check (slug ~ '^[a-z0-9][a-z0-9_-]{0,99}$'),
  name text not null check (length(btrim(name)) between 1 and 200),
  description text not null default '' check (length(description) <= 2000),
  body text not null default '' check (length(body) <= 200000),
  origin text not null default 'account' check (origin in ('account', 'user')),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  check ((origin = 'account' and account_id is not null)
      or (origin = 'user' and account_id is null and user_id is not null and project_id is null))
);
create unique index skills_account_slug on public.skills (account_id, project_id, slug) nulls not distinct
  where account_id is not null;
create unique index skills_personal_slug on public.skills (user_id, slug) where account_id is null;
create index skills_user_idx on public.skills (user_id) where account_id is null;

-- A project skill belongs to the project's account.
create function private.check_skill_scope() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.project_id is not null and not exists (
    select 1 from public.projects where id = new.project_id and account_id = new.account_id
  ) then
    raise exception using message = 'Il progetto della skill non appartiene all''account.', errcode = 'AG006';
  end if;
  return new;
end
$$;

create function private.keep_skill_scope() returns trigger
language plpgsql
as $$
begin
  if current_user in ('anon', 'authenticated')
     and (new.account_id, new.user_id, new.project_id, new.origin, new.created_by)
         is distinct from (old.account_id, old.user_id, old.project_id, old.origin, old.created_by) then
    raise exception using message = 'L''ambito di una skill non può essere modificato.', errcode = '42501';
  end if;
  return new;
end
$$;

create trigger skills_check_scope before insert or update on public.skills
  for each row execute function private.check_skill_scope();
create trigger skills_keep_scope before update on public.skills
  for each row execute function private.keep_skill_scope();
create trigger skills_touch before update on public.skills
  for each row execute function private.touch_updated_at();

create table public.agent_skills (
  agent_id uuid not null references public.agents (id) on delete cascade,
  skill_id uuid not null references public.skills (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (agent_id, skill_id)
);
create index agent_skills_skill_idx on public.agent_skills (skill_id);

-- Model bindings -----------------------------------------------------------------

create table public.agent_user_models (
  agent_id uuid not null references public.agents (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  provider text not null default '' check (length(provider) <= 100),
  model text not null default '' check (length(model) <= 200),
  image_provider text not null default '' check (length(image_provider) <= 100),
  image_model text not null default '' check (length(image_model) <= 200),
  updated_at timestamptz not null default now(),
  primary key (agent_id, user_id)
);
create index agent_user_models_user_idx on public.agent_user_models (user_id);

create trigger agent_user_models_touch before update on public.agent_user_models
  for each row execute function private.touch_updated_at();

-- MCP servers ----------------------------------------------------------------------

-- Definitions of tool servers that members' agent hosts start on their own
-- computers. A definition is a command other people's computers run, so only
-- members holding "account.write" (owner and managers) write them.
create table public.mcp_servers (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid references public.projects (id) on delete cascade,
  name text not null check (length(btrim(name)) between 1 and 200),
  slug text not null check (slug ~ '^[a-z0-9][a-z0-9_-]{0,99}$'),
  description text not null default '' check (length(description) <= 2000),
  transport text not null default 'stdio' check (transport in ('stdio', 'http', 'sse')),
  command text check (length(command) <= 2000),
  args jsonb not null default '[]' check (jsonb_typeof(args) = 'array'),
  url text check (length(url) <= 2000),
  enabled boolean not null default true,
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (account_id, slug),
  check ((transport = 'stdio' and command is not null and length(btrim(command)) > 0)
      or (transport <> 'stdio' and url ~ '^https?://'))
);

create table public.mcp_project_servers (
  project_id uuid not null references public.projects (id) on delete cascade,
  server_id uuid not null references public.mcp_servers (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  enabled boolean not null default true,
  updated_at timestamptz not null default now(),
  primary key (project_id, server_id)
);
create index mcp_project_servers_server_idx on public.mcp_project_servers (server_id);

-- Server, project and row all belong to one account.
create function private.check_mcp_scope() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if tg_table_name = 'mcp_servers' then
    if new.project_id is not null and not exists (
      select 1 from public.projects where id = new.project_id and account_id = new.account_id
    ) then
      raise exception using message = 'Server MCP e progetto appartengono ad account diversi.', errcode = 'AG006';
    end if;
    if tg_op = 'UPDATE' and new.account_id <> old.account_id then
      raise exception using message = 'Server MCP e progetto appartengono ad account diversi.', errcode = 'AG006';
    end if;
  elsif not exists (select 1 from public.projects where id = new.project_id and account_id = new.account_id)
        or not exists (select 1 from public.mcp_servers where id = new.server_id and account_id = new.account_id) then
    raise exception using message = 'Server MCP e progetto appartengono ad account diversi.', errcode = 'AG006';
  end if;
  return new;
end
$$;

create trigger mcp_servers_check_scope before insert or update on public.mcp_servers
  for each row execute function private.check_mcp_scope();
create trigger mcp_project_servers_check_scope before insert or update on public.mcp_project_servers
  for each row execute function private.check_mcp_scope();
create trigger mcp_servers_touch before update on public.mcp_servers
  for each row execute function private.touch_updated_at();
create trigger mcp_project_servers_touch before update on public.mcp_project_servers
  for each row execute function private.touch_updated_at();

-- Privileges and policies -------------------------------------------------------------

revoke all on public.agents, public.agent_skills, public.agent_user_models, public.skills,
  public.mcp_servers, public.mcp_project_servers from anon, authenticated;
grant all on public.agents, public.agent_skills, public.agent_user_models, public.skills,
  public.mcp_servers, public.mcp_project_servers to service_role;

-- Agents: read by members; the editable fields by "agent.write"; delete by
-- "agent.write" (never the persona member); created by create_account_agent.
grant select, delete on public.agents to authenticated;
grant update (name, avatar, description, provider, model, image_provider, image_model,
  capability_profile, quality_review_max_corrections) on public.agents to authenticated;

create policy agents_read on public.agents for select to authenticated
  using (private.is_account_member(account_id));
create policy agents_update on public.agents for update to authenticated
  using (not is_tobbin and private.has_account_permission(account_id, 'agent.write'))
  with check (not is_tobbin and private.has_account_permission(account_id, 'agent.write'));
create policy agents_delete on public.agents for delete to authenticated
  using (not is_tobbin and private.has_account_permission(account_id, 'agent.write'));

create function private.agent_account(p_agent_id uuid) returns uuid
language sql stable security definer set search_path = ''
as $$ select account_id from public.agents where id = p_agent_id $$;

-- Agent skills: read by members; written by replace_agent_skills.
grant select on public.agent_skills to authenticated;
create policy agent_skills_read on public.agent_skills for select to authenticated
  using (private.is_account_member(private.agent_account(agent_id)));

-- Model bindings: every member reads the account's bindings (the runner
-- choice needs teammates' providers); each user writes only their own.
grant select, insert, delete on public.agent_user_models to authenticated;
grant update (provider, model, image_provider, image_model) on public.agent_user_models to authenticated;
create policy agent_user_models_read on public.agent_user_models for select to authenticated
  using (private.is_account_member(private.agent_account(agent_id)));
create policy agent_user_models_insert on public.agent_user_models for insert to authenticated
  with check (user_id = auth.uid() and private.is_account_member(private.agent_account(agent_id)));
create policy agent_user_models_update on public.agent_user_models for update to authenticated
  using (user_id = auth.uid() and private.is_account_member(private.agent_account(agent_id)))
  with check (user_id = auth.uid() and private.is_account_member(private.agent_account(agent_id)));
create policy agent_user_models_delete on public.agent_user_models for delete to authenticated
  using (user_id = auth.uid());

-- Skills: personal skills are their owner's alone; account skills are read
-- by the members (a project skill by those who work in the project) and
-- written by members holding "agent.write".
grant select, insert, delete on public.skills to authenticated;
grant update (slug, name, description, body) on public.skills to authenticated;

create function private.can_read_skill(p_account_id uuid, p_user_id uuid, p_project_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select case
    when p_account_id is null then p_user_id = auth.uid() and private.is_approved(auth.uid())
    when p_project_id is null then private.is_account_member(p_account_id)
    else private.can_read_project(p_project_id)
  end
$$;

create function private.can_write_skill(p_account_id uuid, p_user_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select case
    when p_account_id is null then p_user_id = auth.uid() and private.is_approved(auth.uid())
    else private.has_account_permission(p_account_id, 'agent.write')
  end
$$;

create policy skills_read on public.skills for select to authenticated
  using (private.can_read_skill(account_id, user_id, project_id));
create policy skills_insert on public.skills for insert to authenticated
  with check (created_by = auth.uid() and private.can_write_skill(account_id, user_id));
create policy skills_update on public.skills for update to authenticated
  using (private.can_write_skill(account_id, user_id))
  with check (private.can_write_skill(account_id, user_id));
create policy skills_delete on public.skills for delete to authenticated
  using (private.can_write_skill(account_id, user_id));

-- MCP servers: read by members; written by holders of "account.write".
grant select, insert, update, delete on public.mcp_servers, public.mcp_project_servers to authenticated;
revoke update (id, account_id, created_by, created_at) on public.mcp_servers from authenticated;

create policy mcp_servers_read on public.mcp_servers for select to authenticated
  using (private.is_account_member(account_id));
create policy mcp_servers_insert on public.mcp_servers for insert to authenticated
  with check (created_by = auth.uid() and private.has_account_permission(account_id, 'account.write'));
create policy mcp_servers_update on public.mcp_servers for update to authenticated
  using (private.has_account_permission(account_id, 'account.write'))
  with check (private.has_account_permission(account_id, 'account.write'));
create policy mcp_servers_delete on public.mcp_servers for delete to authenticated
  using (private.has_account_permission(account_id, 'account.write'));

create policy mcp_project_servers_read on public.mcp_project_servers for select to authenticated
  using (private.can_read_project(project_id));
create policy mcp_project_servers_insert on public.mcp_project_servers for insert to authenticated
  with check (private.has_account_permission(account_id, 'account.write') and private.can_read_project(project_id));
create policy mcp_project_servers_update on public.mcp_project_servers for update to authenticated
  using (private.has_account_permission(account_id, 'account.write') and private.can_read_project(project_id))
  with check (private.has_account_permission(account_id, 'account.write') and private.can_read_project(project_id));
create policy mcp_project_servers_delete on public.mcp_project_servers for delete to authenticated
  using (private.has_account_permission(account_id, 'account.write'));

revoke execute on all functions in schema private from public;
grant execute on function
  private.is_approved(uuid), private.is_account_member(uuid),
  private.has_account_permission(uuid, text), private.shares_account_with(uuid),
  private.can_read_project(uuid), private.agent_account(uuid),
  private.can_read_skill(uuid, uuid, uuid), private.can_write_skill(uuid, uuid)
  to authenticated, service_role;
