-- Projects and what hangs on a project besides its tasks: members, chat,
-- templates, plans, analyses, documents, resources, learning and autopilot
-- rules. Also the error-code scheme every later migration follows.
--
-- Error codes ------------------------------------------------------------------
-- A refusal of a remote procedure arrives at the web UI as {code, message}:
-- message is the Italian sentence shown to the user, code the SQLSTATE the
-- procedure raised with. The UI maps on the code, never on the wording, so a
-- code once given keeps its meaning. Codes are five characters: a two-letter
-- area and three digits (the REST layer answers them with HTTP 400), except:
--   42501  access refused: not signed in, not approved, not a member of the
--          account or project, or lacking the role or permission (HTTP 403;
--          the UI treats it as "access denied" whatever the text).
-- Areas: PR project reuse (fixed by the UI), PJ projects and what hangs on
-- them, TK tasks and board, TC comments and attachments, TA approvals,
-- AG agents, runners and autonomy.
-- Codes of this file and of the procedures that follow it:
--   PJ001 Progetto non trovato.                      (also a project of another account)
--   PJ002 Membro del progetto non trovato.
--   PJ003 L'utente non fa parte dell'account del progetto.
--   PJ004 L'utente è già membro del progetto.
--   PJ005 Il progetto deve avere almeno un proprietario.
--   PJ006 Ruolo non valido.
--   PJ007 Colonna non valida. / Permesso non valido.
--   PJ008 Dati non validi: <argomento>.              (an argument of the wrong shape)
--   PJ009 Il piano è stato modificato da un altro membro. Ricarica il piano.   (plan version guard)
--   PJ010 Piano non trovato.
--   PJ011 L'analisi è stata modificata da un altro membro. Ricarica l'analisi. (analysis guard)
--   PJ012 Il documento è stato modificato da un altro membro. Ricarica il documento. (document guard)
--   PJ013 La presa in carico non è più valida.        (lease token gone or stale)
--   PJ014 Il branch di destinazione è cambiato. Ricarica e riprova.           (head guard)
--   PJ015 Messaggio non trovato. / Il messaggio è vuoto.
--   PJ016 Risorsa non trovata.
--   PJ017 Lezione non trovata.
--   PJ020 Analisi non trovata.
--   PJ021 Non puoi rimuovere l'unico membro del progetto.
-- A member who may not move tasks into a column is refused with 42501
-- "Non sei autorizzato a spostare i task in questa colonna".
--   PR001-PR020 as the project reuse texts (create_project, duplicate_project,
--   save_project_template, create_project_from_template, import_project_csv).
-- The tasks migrations list the TK, TC and TA codes beside their tables.

-- Access helpers -------------------------------------------------------------------
-- Who reaches a project: members of its account who are members of the
-- project, and account members with the project-write permission (they manage
-- every project of the account). Security definer so policies can ask without
-- recursing into the policies of the tables they read.

create table public.projects (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid references auth.users (id) on delete set null,
  name text not null check (length(btrim(name)) between 1 and 200),
  description text,
  icon text not null default 'folder'
    check (icon in ('folder', 'briefcase', 'code', 'globe', 'rocket', 'palette')),
  logo_path text,
  context text,
  git_enabled boolean not null default true,
  git_conventions_enabled boolean not null default false,
  git_primary_branch text not null default 'main',
  release_enabled boolean not null default false,
  changelog_enabled boolean not null default false,
  start_date date,
  -- the last task number handed out; task numbers are never reused
  last_task_number integer not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index projects_account_idx on public.projects (account_id, updated_at, id);

create table public.project_members (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null default 'member' check (role in ('owner', 'member')),
  -- null reads as true for the four rule flags
  task_approval_required boolean,
  task_ai_review_required boolean,
  can_merge_primary boolean,
  can_move_to_merge boolean,
  column_move_permissions jsonb not null default '{}' check (jsonb_typeof(column_move_permissions) = 'object'),
  created_at timestamptz not null default now(),
  unique (project_id, user_id)
);
create index project_members_user_idx on public.project_members (user_id);

create function private.project_account(p_project_id uuid) returns uuid
language sql stable security definer set search_path = ''
as $$ select account_id from public.projects where id = p_project_id $$;

create function private.is_project_member(p_project_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select exists (select 1 from public.project_members where project_id = p_project_id and user_id = auth.uid())
$$;

create function private.can_read_project(p_project_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((
    select private.is_account_member(p.account_id)
       and (private.is_project_member(p.id) or private.has_account_permission(p.account_id, 'project.write'))
    from public.projects p where p.id = p_project_id), false)
$$;

create function private.can_manage_project(p_project_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((
    select private.is_account_member(p.account_id)
       and (private.has_account_permission(p.account_id, 'project.write') or exists (
             select 1 from public.project_members m
             where m.project_id = p.id and m.user_id = auth.uid() and m.role = 'owner'))
    from public.projects p where p.id = p_project_id), false)
$$;

-- Changing a project's tasks, plans and learning needs access to the project
-- and the account's task-write permission.
create function private.can_write_project(p_project_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.can_read_project(p_project_id)
     and private.has_account_permission(private.project_account(p_project_id), 'task.write')
$$;

-- The project the caller reaches, locked for the caller's transaction when
-- asked; refuses otherwise. A project of an account the caller is not in
-- reads as not found, so its existence does not leak.
create function private.require_project(p_project_id uuid, p_access text default 'read', p_lock boolean default false)
returns public.projects
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects;
begin
  perform private.require_approved_user();
  if p_lock then
    select * into project from public.projects where id = p_project_id for update;
  else
    select * into project from public.projects where id = p_project_id;
  end if;
  if not found or not private.is_account_member(project.account_id) then
    raise exception 'Progetto non trovato.' using errcode = 'PJ001';
  end if;
  if not private.can_read_project(project.id) then
    raise exception 'Non hai accesso al progetto.' using errcode = '42501';
  end if;
  if p_access = 'write' and not private.can_write_project(project.id) then
    raise exception 'Non hai il permesso di modificare questo progetto.' using errcode = '42501';
  end if;
  if p_access = 'manage' and not private.can_manage_project(project.id) then
    raise exception 'Non hai il permesso di gestire questo progetto.' using errcode = '42501';
  end if;
  return project;
end
$$;

-- A git branch name that cannot be read as an option or a special ref.
create function private.is_valid_branch_name(p_name text) returns boolean
language sql immutable
as $$
  select p_name is not null
     and length(p_name) between 1 and 200
     and p_name ~ '^[A-Za-z0-9._/-]+$'
     and p_name !~ '^(-|refs/|origin/)'
     and p_name <> 'HEAD'
     and position('..' in p_name) = 0
     and p_name !~ '\.$'
     and not exists (select 1 from unnest(string_to_array(p_name, '/')) as part
                     where part = '' or part like '.%' or part like '%.lock')
$$;

alter table public.projects add constraint projects_primary_branch_valid
  check (git_primary_branch = '' or private.is_valid_branch_name(git_primary_branch));

-- Chat, templates -------------------------------------------------------------------

create table public.project_messages (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid references auth.users (id) on delete set null,
  content text not null check (length(content) between 1 and 20000),
  mention_user_ids uuid[] not null default '{}',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index project_messages_project_idx on public.project_messages (project_id, created_at, id);

create table public.project_templates (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  name text not null check (length(btrim(name)) between 1 and 200),
  description text check (description is null or length(description) <= 2000),
  -- the template's project settings, tasks, dependencies and assignees
  content jsonb not null default '{}',
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index project_templates_account_idx on public.project_templates (account_id, name, id);

-- Plans -----------------------------------------------------------------------------
-- One row per plan version. A requested plan action (start a phase or task)
-- is a work lease: claim_project_plan hands it to one worker with a token,
-- which renews it and finishes it with that token.

create table public.project_plans (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  version integer not null check (version >= 1),
  document jsonb not null default '{}',
  status text not null default 'draft' check (status in ('draft', 'approved')),
  approved_at timestamptz,
  approved_by uuid references auth.users (id) on delete set null,
  action jsonb,
  action_status text not null default 'idle'
    check (action_status in ('idle', 'pending', 'running', 'completed', 'failed')),
  claim_token uuid,
  claimed_at timestamptz,
  claimed_by uuid references auth.users (id) on delete set null,
  report jsonb,
  error text,
  base_merge jsonb,
  created_by uuid references auth.users (id) on delete set null default auth.uid(),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (project_id, version)
);
create index project_plans_pending_idx on public.project_plans (action_status, claimed_at)
  where action_status in ('pending', 'running');

create table public.project_plan_phases (
  plan_id uuid not null references public.project_plans (id) on delete cascade,
  phase_key text not null,
  status text not null default 'pending',
  repair_round integer not null default 0,
  report jsonb,
  error text,
  updated_at timestamptz not null default now(),
  primary key (plan_id, phase_key)
);

-- task_id gets its foreign key with the tasks table.
create table public.project_plan_tasks (
  plan_id uuid not null references public.project_plans (id) on delete cascade,
  task_key text not null,
  task_id uuid,
  phase_key text,
  created_at timestamptz not null default now(),
  primary key (plan_id, task_key)
);
create index project_plan_tasks_task_idx on public.project_plan_tasks (task_id);

-- Analyses and documents --------------------------------------------------------------

create table public.project_analyses (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null unique references public.projects (id) on delete cascade,
  revision integer not null default 1,
  document jsonb not null default '{}',
  updated_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.project_analysis_replies (
  analysis_id uuid not null references public.project_analyses (id) on delete cascade,
  decision_id text not null,
  response jsonb,
  rejected boolean not null default false,
  updated_by uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now(),
  primary key (analysis_id, decision_id)
);

create table public.project_document_drafts (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null check (length(kind) between 1 and 100),
  document_id text,
  snapshot jsonb not null default '{}',
  base_revision integer not null default 0,
  execution_id uuid,
  updated_by uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now(),
  unique (project_id, kind)
);

-- Published revisions; the newest of a (project, kind) is the document.
create table public.project_document_revisions (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null check (length(kind) between 1 and 100),
  revision integer not null check (revision >= 1),
  object_path text not null,
  document text not null,
  manifest jsonb,
  hash text,
  note text,
  planner_id uuid,
  execution_id uuid,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  unique (project_id, kind, revision)
);

create table public.project_resources (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  storage_path text not null unique,
  filename text not null check (length(filename) between 1 and 255),
  content_type text,
  byte_size bigint check (byte_size is null or byte_size between 0 and 10485760),
  kind text not null default 'document' check (kind in ('image', 'document')),
  parent_resource_id uuid references public.project_resources (id) on delete cascade,
  page integer,
  width integer,
  height integer,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index project_resources_project_idx on public.project_resources (project_id, created_at, id);

-- Learning ------------------------------------------------------------------------------

create table public.project_lessons (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  created_by uuid references auth.users (id) on delete set null default auth.uid(),
  title text not null check (length(btrim(title)) between 1 and 300),
  situation text,
  content text not null default '',
  kind text not null default 'lesson' check (kind in ('lesson', 'procedure')),
  status text not null default 'proposed' check (status in ('proposed', 'confirmed', 'rejected', 'archived')),
  source_task_id uuid,
  source_comment_id uuid,
  source_key text,
  -- the guard of every update and delete, raised by each update
  revision integer not null default 1,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index project_lessons_project_idx on public.project_lessons (project_id, status, updated_at desc);

-- agent_id refers to the agents table, whose migration adds the key.
create table public.project_learning_runs (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  task_id uuid,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  agent_id uuid,
  provider text,
  model text,
  difficulty text,
  lessons jsonb not null default '[]',
  status text not null default 'running' check (status in ('running', 'completed', 'failed', 'cancelled')),
  started_at timestamptz not null default now(),
  finished_at timestamptz,
  usage jsonb,
  corrections integer,
  error text
);
create index project_learning_runs_project_idx on public.project_learning_runs (project_id, started_at desc);

create table public.project_learning_reviews (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid default auth.uid() references auth.users (id) on delete set null,
  task_id uuid,
  extraction_status text not null default 'pending'
    check (extraction_status in ('pending', 'running', 'failed', 'completed', 'skipped')),
  extraction_error text,
  claimed_at timestamptz,
  claim_token uuid,
  claimed_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index project_learning_reviews_status_idx
  on public.project_learning_reviews (account_id, extraction_status, created_at);

-- tester_agent_id and assignee_id may name agents; their migration adds no
-- key here because an assignee may also be a person.
create table public.office_autonomy_rules (
  account_id uuid not null references public.accounts (id) on delete cascade,
  user_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  enabled boolean not null default false,
  rules jsonb not null default '{}',
  tester_agent_id uuid,
  assignee_id uuid,
  updated_at timestamptz not null default now(),
  primary key (account_id, user_id, project_id)
);

-- Row guards ---------------------------------------------------------------------------

-- A row that names both an account and a project must name the project's
-- own account, or a policy on the account would open another's project.
create function private.check_project_account() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if new.account_id is distinct from private.project_account(new.project_id) then
    raise exception 'Il progetto non appartiene a questo account.' using errcode = 'PJ001';
  end if;
  return new;
end
$$;

create function private.bump_revision() returns trigger
language plpgsql
as $$
begin
  new.revision := old.revision + 1;
  new.updated_at := now();
  return new;
end
$$;

-- A project member is always a member of the project's account.
create function private.check_project_member_in_account() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if not exists (select 1 from public.account_members
                 where account_id = private.project_account(new.project_id) and user_id = new.user_id) then
    raise exception 'L''utente non fa parte dell''account del progetto.' using errcode = 'PJ003';
  end if;
  return new;
end
$$;

create trigger project_members_in_account before insert or update of project_id, user_id on public.project_members
  for each row execute function private.check_project_member_in_account();

-- Leaving the account ends project memberships there.
create function private.drop_project_memberships() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  delete from public.project_members pm using public.projects p
  where p.id = pm.project_id and p.account_id = old.account_id and pm.user_id = old.user_id;
  return old;
end
$$;

create trigger account_members_drop_project_memberships after delete on public.account_members
  for each row execute function private.drop_project_memberships();

create trigger project_resources_account before insert or update of account_id, project_id on public.project_resources
  for each row execute function private.check_project_account();
create trigger project_lessons_account before insert or update of account_id, project_id on public.project_lessons
  for each row execute function private.check_project_account();
create trigger project_learning_runs_account before insert or update of account_id, project_id on public.project_learning_runs
  for each row execute function private.check_project_account();
create trigger project_learning_reviews_account before insert or update of account_id, project_id on public.project_learning_reviews
  for each row execute function private.check_project_account();
create trigger office_autonomy_rules_account before insert or update of account_id, project_id on public.office_autonomy_rules
  for each row execute function private.check_project_account();

create trigger project_lessons_revision before update on public.project_lessons
  for each row execute function private.bump_revision();

create trigger projects_touch before update on public.projects
  for each row execute function private.touch_updated_at();
create trigger project_messages_touch before update on public.project_messages
  for each row execute function private.touch_updated_at();
create trigger project_templates_touch before update on public.project_templates
  for each row execute function private.touch_updated_at();
create trigger project_plans_touch before update on public.project_plans
  for each row execute function private.touch_updated_at();
create trigger project_plan_phases_touch before update on public.project_plan_phases
  for each row execute function private.touch_updated_at();
create trigger project_learning_reviews_touch before update on public.project_learning_reviews
  for each row execute function private.touch_updated_at();
create trigger office_autonomy_rules_touch before update on public.office_autonomy_rules
  for each row execute function private.touch_updated_at();

-- Privileges ------------------------------------------------------------------------------
-- Reads through the policies below. Direct writes are only those the web UI
-- makes on these tables; everything else goes through the procedures, which
-- check the caller. Notably project_members takes no direct insert: members
-- are added by add_project_member, which checks that the caller manages the
-- project.

revoke all on public.projects, public.project_members, public.project_messages, public.project_templates,
  public.project_plans, public.project_plan_phases, public.project_plan_tasks, public.project_analyses,
  public.project_analysis_replies, public.project_document_drafts, public.project_document_revisions,
  public.project_resources, public.project_lessons, public.project_learning_runs,
  public.project_learning_reviews, public.office_autonomy_rules
  from anon, authenticated;
grant select on public.projects, public.project_members, public.project_messages, public.project_templates,
  public.project_plans, public.project_plan_phases, public.project_plan_tasks, public.project_analyses,
  public.project_analysis_replies, public.project_document_drafts, public.project_document_revisions,
  public.project_resources, public.project_lessons, public.project_learning_runs,
  public.project_learning_reviews, public.office_autonomy_rules
  to authenticated;
grant all on public.projects, public.project_members, public.project_messages, public.project_templates,
  public.project_plans, public.project_plan_phases, public.project_plan_tasks, public.project_analyses,
  public.project_analysis_replies, public.project_document_drafts, public.project_document_revisions,
  public.project_resources, public.project_lessons, public.project_learning_runs,
  public.project_learning_reviews, public.office_autonomy_rules
  to service_role;

grant update (name, description, context, git_primary_branch, git_enabled, git_conventions_enabled,
  release_enabled, changelog_enabled, icon, logo_path) on public.projects to authenticated;
grant delete on public.project_messages to authenticated;
grant insert (project_id, version, document) on public.project_plans to authenticated;
grant insert (plan_id, phase_key, status, repair_round, report, error) on public.project_plan_phases to authenticated;
grant update (status, repair_round, report, error) on public.project_plan_phases to authenticated;
grant insert (plan_id, task_key, task_id, phase_key) on public.project_plan_tasks to authenticated;
grant update (task_id, phase_key) on public.project_plan_tasks to authenticated;
grant insert (project_id, account_id, title, situation, content, kind, status, source_task_id,
  source_comment_id, source_key) on public.project_lessons to authenticated;
grant update (title, situation, content, kind, status) on public.project_lessons to authenticated;
grant delete on public.project_lessons to authenticated;
grant insert (account_id, project_id, task_id, agent_id, provider, model, difficulty, lessons)
  on public.project_learning_runs to authenticated;
grant update (status, finished_at, usage, corrections, error, lessons) on public.project_learning_runs to authenticated;
grant insert (account_id, project_id, task_id) on public.project_learning_reviews to authenticated;
grant update (extraction_status, extraction_error, claimed_at, claim_token) on public.project_learning_reviews
  to authenticated;
grant insert (account_id, project_id, enabled, rules, tester_agent_id, assignee_id),
  update (enabled, rules, tester_agent_id, assignee_id) on public.office_autonomy_rules to authenticated;

-- Policies -----------------------------------------------------------------------------------

create policy projects_read on public.projects for select to authenticated
  using (private.can_read_project(id));
create policy projects_update on public.projects for update to authenticated
  using (private.can_manage_project(id)) with check (private.can_manage_project(id));

create policy project_members_read on public.project_members for select to authenticated
  using (private.can_read_project(project_id));

create policy project_messages_read on public.project_messages for select to authenticated
  using (private.can_read_project(project_id));
create policy project_messages_delete_own on public.project_messages for delete to authenticated
  using (user_id = auth.uid() and private.can_read_project(project_id));

create policy project_templates_read on public.project_templates for select to authenticated
  using (private.is_account_member(account_id));

create policy project_plans_read on public.project_plans for select to authenticated
  using (private.can_read_project(project_id));
create policy project_plans_insert on public.project_plans for insert to authenticated
  with check (private.can_write_project(project_id));

create policy project_plan_phases_read on public.project_plan_phases for select to authenticated
  using (private.can_read_project((select project_id from public.project_plans where id = plan_id)));
create policy project_plan_phases_insert on public.project_plan_phases for insert to authenticated
  with check (private.can_write_project((select project_id from public.project_plans where id = plan_id)));
create policy project_plan_phases_update on public.project_plan_phases for update to authenticated
  using (private.can_write_project((select project_id from public.project_plans where id = plan_id)));

create policy project_plan_tasks_read on public.project_plan_tasks for select to authenticated
  using (private.can_read_project((select project_id from public.project_plans where id = plan_id)));
create policy project_plan_tasks_insert on public.project_plan_tasks for insert to authenticated
  with check (private.can_write_project((select project_id from public.project_plans where id = plan_id)));
create policy project_plan_tasks_update on public.project_plan_tasks for update to authenticated
  using (private.can_write_project((select project_id from public.project_plans where id = plan_id)));

create policy project_analyses_read on public.project_analyses for select to authenticated
  using (private.can_read_project(project_id));
create policy project_analysis_replies_read on public.project_analysis_replies for select to authenticated
  using (private.can_read_project((select project_id from public.project_analyses where id = analysis_id)));
create policy project_document_drafts_read on public.project_document_drafts for select to authenticated
  using (private.can_read_project(project_id));
create policy project_document_revisions_read on public.project_document_revisions for select to authenticated
  using (private.can_read_project(project_id));
create policy project_resources_read on public.project_resources for select to authenticated
  using (private.can_read_project(project_id));

create policy project_lessons_read on public.project_lessons for select to authenticated
  using (private.can_read_project(project_id));
create policy project_lessons_propose on public.project_lessons for insert to authenticated
  with check (status = 'proposed' and private.can_write_project(project_id));
create policy project_lessons_update on public.project_lessons for update to authenticated
  using (private.can_write_project(project_id)) with check (private.can_write_project(project_id));
create policy project_lessons_delete on public.project_lessons for delete to authenticated
  using (private.can_write_project(project_id));

create policy project_learning_runs_read on public.project_learning_runs for select to authenticated
  using (private.can_read_project(project_id));
create policy project_learning_runs_start on public.project_learning_runs for insert to authenticated
  with check (user_id = auth.uid() and status = 'running' and private.can_write_project(project_id));
create policy project_learning_runs_finish on public.project_learning_runs for update to authenticated
  using (user_id = auth.uid() and status = 'running')
  with check (user_id = auth.uid());

create policy project_learning_reviews_read on public.project_learning_reviews for select to authenticated
  using (private.can_read_project(project_id));
create policy project_learning_reviews_add on public.project_learning_reviews for insert to authenticated
  with check (extraction_status = 'pending' and private.can_write_project(project_id));
create policy project_learning_reviews_update on public.project_learning_reviews for update to authenticated
  using (private.can_write_project(project_id)) with check (private.can_write_project(project_id));

create policy office_autonomy_rules_own on public.office_autonomy_rules for all to authenticated
  using (user_id = auth.uid() and private.can_read_project(project_id))
  with check (user_id = auth.uid() and private.can_read_project(project_id));

-- Realtime --------------------------------------------------------------------------------------

do $$
declare
  table_name text;
begin
  foreach table_name in array array['projects', 'project_members', 'project_messages', 'project_plans',
                                    'project_plan_phases', 'project_learning_reviews'] loop
    if not exists (select from pg_publication_tables
                   where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;

-- Storage: the project part of object paths -------------------------------------------------------
-- Paths of the project buckets start with account id / project id, and
-- project-logos with the project id: the caller must reach that project, not
-- only its account.
create function storage.reaches_project(p_account text, p_project text) returns boolean
language sql stable security definer set search_path = ''
as $$
  select p_project ~ '^[0-9a-fA-F-]{36}$'
     and private.can_read_project(p_project::uuid)
     and (p_account is null or private.project_account(p_project::uuid)::text = lower(p_account))
$$;
grant execute on function storage.reaches_project(text, text) to authenticated, service_role;

drop policy if exists account_files_read on storage.objects;
drop policy if exists account_files_write on storage.objects;
drop policy if exists account_files_update on storage.objects;
drop policy if exists account_files_delete on storage.objects;
drop policy if exists project_logos_all on storage.objects;

create policy project_files_read on storage.objects for select to authenticated
  using (bucket_id in ('task-attachments', 'project-resources', 'project-documents')
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2]));
create policy project_files_write on storage.objects for insert to authenticated
  with check (bucket_id in ('task-attachments', 'project-resources', 'project-documents')
              and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2]));
-- Replacing a stored object is the uploader's; deleting one is the
-- uploader's or a project manager's.
create policy project_files_update on storage.objects for update to authenticated
  using (bucket_id = 'project-documents' and owner = auth.uid()
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2]));
create policy project_files_delete on storage.objects for delete to authenticated
  using (bucket_id in ('task-attachments', 'project-resources', 'project-documents')
         and storage.reaches_project((storage.foldername(name))[1], (storage.foldername(name))[2])
         and (owner = auth.uid() or private.can_manage_project(((storage.foldername(name))[2])::uuid)));

-- The account buckets that do not name a project keep the account check.
create policy account_files_read on storage.objects for select to authenticated
  using (bucket_id in ('brainstorming-prototypes', 'presentation-media')
         and storage.member_of((storage.foldername(name))[1]));
create policy account_files_write on storage.objects for insert to authenticated
  with check (bucket_id in ('brainstorming-prototypes', 'presentation-media')
              and storage.member_of((storage.foldername(name))[1]));
create policy account_files_update on storage.objects for update to authenticated
  using (bucket_id = 'presentation-media' and owner = auth.uid() and storage.member_of((storage.foldername(name))[1]));
create policy account_files_delete on storage.objects for delete to authenticated
  using (bucket_id in ('brainstorming-prototypes', 'presentation-media')
         and storage.member_of((storage.foldername(name))[1]));

create policy project_logos_read on storage.objects for select to authenticated
  using (bucket_id = 'project-logos' and storage.reaches_project(null, (storage.foldername(name))[1]));
create policy project_logos_write on storage.objects for insert to authenticated
  with check (bucket_id = 'project-logos' and (storage.foldername(name))[1] ~ '^[0-9a-fA-F-]{36}$'
              and private.can_manage_project(((storage.foldername(name))[1])::uuid));
create policy project_logos_update on storage.objects for update to authenticated
  using (bucket_id = 'project-logos' and (storage.foldername(name))[1] ~ '^[0-9a-fA-F-]{36}$'
         and private.can_manage_project(((storage.foldername(name))[1])::uuid));
create policy project_logos_delete on storage.objects for delete to authenticated
  using (bucket_id = 'project-logos' and (storage.foldername(name))[1] ~ '^[0-9a-fA-F-]{36}$'
         and private.can_manage_project(((storage.foldername(name))[1])::uuid));

revoke execute on all functions in schema private from public;
grant execute on function
  private.is_account_member(uuid), private.has_account_permission(uuid, text),
  private.project_account(uuid), private.is_project_member(uuid), private.can_read_project(uuid),
  private.can_manage_project(uuid), private.can_write_project(uuid), private.is_valid_branch_name(text)
  to authenticated, service_role;
