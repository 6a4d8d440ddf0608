-- Tasks and what hangs on them: board columns and positions, dependencies,
-- assignees, tags, comments with mentions, attachments, activity, approval
-- policy and state, AI pre-reviews, executions, git links and AI chats.
-- Multi-row task writes go through the procedures of 0330 and 0335; the
-- direct writes granted here are only the single-row ones the web UI makes.
--
-- Error codes (scheme in 0300):
--   TK001 Task non trovato.
--   TK002 Dati del task non validi: <field>.
--   TK003 Colonna non trovata.
--   TK004 Dipendenza non valida. / Le dipendenze contengono un ciclo.
--   TK005 L'assegnatario non fa parte del progetto.
--   TK006 Tag non trovato.
--   TK007 Il titolo deve avere da 1 a 40 caratteri.
--   TK008 Colore non valido.
--   TK009 Esiste già una colonna con questo titolo.
--   TK010 Chiave colonna non valida. / Esiste già una colonna con questa chiave.
--   TK011 Il branch di destinazione del merge non è valido.
--   TK012 L'elenco delle colonne non corrisponde alle colonne dell'account.
--   TK013 Il task è stato modificato da un altro membro. Ricarica il task.   (updated_at guard)
--   TK014 Il branch del task è cambiato. Ricarica e riprova.                  (head commit guard)
--   TK015 Esecuzione non trovata. / Stato dell'esecuzione non valido.
--   TK016 Progetto di destinazione non valido.
--   TK017 Il task è archiviato. / Il task non è archiviato.
--   TC001 Commento non trovato.
--   TC002 Il commento è vuoto. / Il commento è troppo lungo.
--   TC003 Puoi modificare o eliminare solo i tuoi commenti.
--   TC004 Allegato non trovato.
--   TC005 Un task può avere al massimo 20 allegati.
--   TC006 Nei commenti puoi allegare solo foto. / Un commento può avere al massimo 8 foto.
--   TC007 Il file supera il limite di 10 MB. / Tipo di file non supportato. / Il file è vuoto.
--   TA001 Lo stato dell'approvazione è cambiato. Ricarica e riprova.          (approval version guard)
--   TA002 Azione di approvazione non valida.
--   TA003 Non sei tra gli approvatori di questo task.
--   TA004 Il task non richiede approvazione.

-- Board columns -------------------------------------------------------------------

create table public.account_columns (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  key text not null check (key ~ '^[a-z][a-z0-9_]{0,62}$'),
  title text not null check (length(title) between 1 and 40),
  description text,
  color text not null default '#8d93a1' check (color ~ '^#[0-9a-f]{6}$'),
  agent_role text not null default 'none' check (agent_role in ('none', 'queue', 'run', 'review', 'done', 'error')),
  notify boolean not null default false,
  on_enter_action text not null default 'none' check (on_enter_action in ('none', 'merge')),
  merge_target_branch text check (merge_target_branch is null or private.is_valid_branch_name(merge_target_branch)),
  merge_delete_source boolean not null default false,
  sort_order integer not null default 0,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (account_id, key)
);
create unique index account_columns_title_idx on public.account_columns (account_id, lower(title));

-- Every account starts with a board: one column per agent role.
create function private.seed_account_columns(p_account_id uuid) returns void
language sql volatile security definer set search_path = ''
as $$
  insert into public.account_columns (account_id, key, title, color, agent_role, sort_order)
  values (p_account_id, 'backlog', 'Backlog', '#8d93a1', 'none', 0),
         (p_account_id, 'da_fare', 'Da fare', '#5a71a0', 'queue', 1),
         (p_account_id, 'in_corso', 'In corso', '#b8893f', 'run', 2),
         (p_account_id, 'revisione', 'Revisione', '#7d5b8f', 'review', 3),
         (p_account_id, 'completato', 'Completato', '#4e7a5a', 'done', 4),
         (p_account_id, 'errore', 'Errore', '#c05a4e', 'error', 5)
  on conflict (account_id, key) do nothing
$$;

create function private.on_account_created_seed_columns() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  perform private.seed_account_columns(new.id);
  return new;
end
$$;

create trigger accounts_seed_columns after insert on public.accounts
  for each row execute function private.on_account_created_seed_columns();

select private.seed_account_columns(id) from public.accounts
where not exists (select 1 from public.account_columns c where c.account_id = accounts.id);

-- Tasks ---------------------------------------------------------------------------

-- desktop_runner_id refers to the runners table, whose migration adds the key.
create table public.tasks (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid references auth.users (id) on delete set null,
  task_number integer not null,
  name text not null check (length(btrim(name)) between 1 and 500),
  description text,
  status text not null default 'backlog' check (status ~ '^[a-z][a-z0-9_]{0,62}$'),
  progress integer not null default 0 check (progress between 0 and 100),
  color text not null default '#26314e' check (color ~ '^#[0-9a-fA-F]{6}$'),
  start_date date not null default current_date,
  end_date date not null default current_date,
  sort_order integer not null default 0,
  parent_task_id uuid references public.tasks (id) on delete set null,
  code boolean not null default false,
  difficulty text not null default 'medium' check (difficulty in ('low', 'medium', 'high')),
  review_checklist jsonb not null default '[]' check (jsonb_typeof(review_checklist) = 'array'),
  review_notes text not null default '',
  create_git_branch boolean not null default false,
  git_base_branch text,
  git_base_commit text,
  git_branch text,
  git_head_commit text,
  git_changed_files jsonb,
  git_additions integer,
  git_deletions integer,
  git_merged_at timestamptz,
  agent_run_ms bigint not null default 0 check (agent_run_ms >= 0),
  agent_context_reset_at timestamptz,
  archived_at timestamptz,
  classification text not null default 'task',
  work_context text not null default 'project',
  origin_kind text,
  origin_id text,
  origin_key text,
  operation text,
  consulted jsonb,
  desktop_runner_id uuid,
  awaiting_approval boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (project_id, task_number),
  check (end_date >= start_date),
  check (parent_task_id is distinct from id)
);
create index tasks_project_idx on public.tasks (project_id, sort_order, id);
create index tasks_account_idx on public.tasks (account_id, archived_at);
create index tasks_parent_idx on public.tasks (parent_task_id);
create index tasks_branch_idx on public.tasks (project_id, git_branch) where git_branch is not null;

create table public.task_board_states (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  column_id text not null check (column_id ~ '^[a-z][a-z0-9_]{0,62}$'),
  sort_order integer not null default 0,
  updated_at timestamptz not null default now()
);
create index task_board_states_column_idx on public.task_board_states (project_id, column_id, sort_order);

create table public.task_dependencies (
  id uuid primary key default gen_random_uuid(),
  task_id uuid not null references public.tasks (id) on delete cascade,
  depends_on_task_id uuid not null references public.tasks (id) on delete cascade,
  created_at timestamptz not null default now(),
  unique (task_id, depends_on_task_id),
  check (task_id <> depends_on_task_id)
);
create index task_dependencies_depends_idx on public.task_dependencies (depends_on_task_id);

create table public.task_assignees (
  task_id uuid not null references public.tasks (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (task_id, user_id)
);
create index task_assignees_user_idx on public.task_assignees (user_id);

-- agent_id refers to the agents table, whose migration adds the key.
create table public.task_agent_assignees (
  task_id uuid not null references public.tasks (id) on delete cascade,
  agent_id uuid not null,
  created_at timestamptz not null default now(),
  primary key (task_id, agent_id)
);
create index task_agent_assignees_agent_idx on public.task_agent_assignees (agent_id);

create table public.tags (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  name text not null check (length(name) between 1 and 40 and name = btrim(name)),
  color text not null check (color ~ '^#[0-9a-fA-F]{6}$'),
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create unique index tags_name_idx on public.tags (account_id, lower(name));

create table public.task_tags (
  task_id uuid not null references public.tasks (id) on delete cascade,
  tag_id uuid not null references public.tags (id) on delete cascade,
  primary key (task_id, tag_id)
);
create index task_tags_tag_idx on public.task_tags (tag_id);

-- Comments, attachments, activity ----------------------------------------------------

-- author_agent_id names the agent of an agent comment (key added with agents).
create table public.task_comments (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  author_user_id uuid references auth.users (id) on delete set null,
  author_agent_id uuid,
  content text not null check (length(content) between 1 and 20000),
  metadata jsonb,
  deleted_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index task_comments_task_idx on public.task_comments (task_id, created_at desc, id desc) where deleted_at is null;

create table public.task_comment_mentions (
  comment_id uuid not null references public.task_comments (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  primary key (comment_id, user_id)
);
create index task_comment_mentions_user_idx on public.task_comment_mentions (user_id);

create table public.task_attachments (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  comment_id uuid references public.task_comments (id) on delete cascade,
  file_name text not null check (length(file_name) between 1 and 255),
  content_type text not null,
  byte_size bigint not null check (byte_size between 1 and 10485760),
  storage_path text not null unique,
  uploaded_by uuid references auth.users (id) on delete set null,
  deleted_at timestamptz,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index task_attachments_task_idx on public.task_attachments (task_id, created_at, id) where deleted_at is null;

create table public.task_activity_events (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  task_id uuid not null references public.tasks (id) on delete cascade,
  actor_user_id uuid references auth.users (id) on delete set null,
  event_type text not null check (length(event_type) between 1 and 100),
  before_data jsonb,
  after_data jsonb,
  created_at timestamptz not null default now()
);
create index task_activity_events_task_idx on public.task_activity_events (task_id, created_at desc, id desc);
create index task_activity_events_project_idx on public.task_activity_events (project_id, created_at desc);

-- Approvals, pre-reviews, executions, git links ---------------------------------------------

-- ai_reviewer_id names an agent (key added with agents).
create table public.project_task_approval_policies (
  project_id uuid primary key references public.projects (id) on delete cascade,
  enabled boolean not null default false,
  backlog_column text,
  approver_ids uuid[] not null default '{}',
  required_columns text[] not null default '{}',
  ai_reviewer_id uuid,
  updated_by uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now()
);

create table public.task_approval_states (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  version integer not null default 1 check (version >= 1),
  status text not null default 'draft'
    check (status in ('draft', 'pending', 'approved', 'changes_requested', 'rejected',
                      'prereview_running', 'prereview_failed')),
  approved_version integer,
  approver_ids uuid[] not null default '{}',
  approval_required boolean not null default true,
  requested_by uuid references auth.users (id) on delete set null,
  requested_at timestamptz,
  decided_by uuid references auth.users (id) on delete set null,
  decided_at timestamptz,
  note text,
  ai_review jsonb,
  updated_at timestamptz not null default now()
);

create table public.task_prereviews (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  status text not null default 'running' check (status in ('running', 'completed', 'failed')),
  messages text not null default '' check (length(messages) <= 60000),
  review jsonb,
  error text,
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table public.task_executions (
  id uuid primary key default gen_random_uuid(),
  task_id uuid not null references public.tasks (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  operation text not null default 'run',
  status text not null default 'queued'
    check (status in ('queued', 'running', 'waiting', 'completed', 'failed', 'cancelled')),
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  finished_at timestamptz
);
create index task_executions_task_idx on public.task_executions (task_id, status);

create table public.task_git_links (
  task_id uuid primary key references public.tasks (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  branch text not null,
  base_branch text,
  base_commit text,
  head_commit text,
  agent_chat_id uuid,
  target_branch text,
  target_commit text,
  merged_at timestamptz,
  updated_at timestamptz not null default now()
);
create index task_git_links_branch_idx on public.task_git_links (project_id, branch);

-- AI chats ----------------------------------------------------------------------------

create table public.ai_chats (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  task_id uuid references public.tasks (id) on delete cascade,
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  title text not null default '' check (length(title) <= 200),
  kind text not null default 'general' check (length(kind) between 1 and 50),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index ai_chats_project_idx on public.ai_chats (project_id, updated_at desc);

create table public.ai_messages (
  id uuid primary key default gen_random_uuid(),
  chat_id uuid not null references public.ai_chats (id) on delete cascade,
  role text not null check (role in ('user', 'assistant', 'system', 'tool')),
  content text not null default '',
  metadata jsonb,
  created_by uuid default auth.uid() references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);
create index ai_messages_chat_idx on public.ai_messages (chat_id, created_at, id);

-- The keys that waited for these tables ---------------------------------------------------
-- Rows written before the tables existed may name ids that never existed;
-- they stay as they are (NOT VALID) and every new row is checked.

alter table public.project_plan_tasks add constraint project_plan_tasks_task_fkey
  foreign key (task_id) references public.tasks (id) on delete set null;
alter table public.notifications
  add constraint notifications_project_fkey foreign key (project_id) references public.projects (id) on delete cascade not valid,
  add constraint notifications_task_fkey foreign key (task_id) references public.tasks (id) on delete cascade not valid,
  add constraint notifications_comment_fkey foreign key (comment_id) references public.task_comments (id) on delete cascade not valid,
  add constraint notifications_project_message_fkey foreign key (project_message_id)
    references public.project_messages (id) on delete cascade not valid;
alter table public.user_feedback add constraint user_feedback_task_fkey
  foreign key (task_id) references public.tasks (id) on delete set null not valid;

-- Row guards ------------------------------------------------------------------------------

create function private.task_project(p_task_id uuid) returns uuid
language sql stable security definer set search_path = ''
as $$ select project_id from public.tasks where id = p_task_id $$;

-- A task's scratch copy of a user is the user's alone.
create function private.can_read_task(p_task_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select coalesce((
    select private.can_read_project(t.project_id)
       and (t.work_context <> 'personal' or t.user_id = auth.uid())
    from public.tasks t where t.id = p_task_id), false)
$$;

create function private.can_write_task(p_task_id uuid) returns boolean
language sql stable security definer set search_path = ''
as $$
  select private.can_read_task(p_task_id) and private.can_write_project(private.task_project(p_task_id))
$$;

-- Rows that copy a task's account and project must copy them right.
create function private.check_task_placement() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  task_project uuid;
  task_account uuid;
begin
  select project_id, account_id into task_project, task_account from public.tasks where id = new.task_id;
  if task_project is distinct from new.project_id
     or (to_jsonb(new) ? 'account_id' and (to_jsonb(new) ->> 'account_id')::uuid is distinct from task_account) then
    raise exception 'Il task non appartiene a questo progetto.' using errcode = 'TK001';
  end if;
  return new;
end
$$;

create trigger tasks_account before insert or update of account_id, project_id on public.tasks
  for each row execute function private.check_project_account();
create trigger task_board_states_placement before insert or update of task_id, account_id, project_id
  on public.task_board_states for each row execute function private.check_task_placement();
create trigger task_comments_placement before insert or update of task_id, account_id, project_id
  on public.task_comments for each row execute function private.check_task_placement();
create trigger task_attachments_placement before insert or update of task_id, account_id, project_id
  on public.task_attachments for each row execute function private.check_task_placement();
create trigger task_activity_events_placement before insert on public.task_activity_events
  for each row execute function private.check_task_placement();
create trigger task_approval_states_placement before insert or update of task_id, project_id
  on public.task_approval_states for each row execute function private.check_task_placement();
create trigger task_executions_placement before insert or update of task_id, project_id
  on public.task_executions for each row execute function private.check_task_placement();
create trigger task_git_links_placement before insert or update of task_id, project_id
  on public.task_git_links for each row execute function private.check_task_placement();
create trigger ai_chats_account before insert or update of account_id, project_id on public.ai_chats
  for each row execute function private.check_project_account();

-- A task links only to tasks, tags and chats of its own project or account.
create function private.check_task_links() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if tg_table_name = 'task_dependencies' then
    if private.task_project(new.task_id) is distinct from private.task_project(new.depends_on_task_id) then
      raise exception 'Dipendenza non valida.' using errcode = 'TK004';
    end if;
  elsif tg_table_name = 'task_tags' then
    if (select account_id from public.tags where id = new.tag_id)
       is distinct from (select account_id from public.tasks where id = new.task_id) then
      raise exception 'Tag non trovato.' using errcode = 'TK006';
    end if;
  elsif tg_table_name = 'tasks' then
    -- deferred: the row as it stands at commit, not as it was when queued
    if exists (select 1 from public.tasks t join public.tasks parent on parent.id = t.parent_task_id
               where t.id = new.id and parent.project_id <> t.project_id) then
      raise exception 'Dati del task non validi: parent_task_id.' using errcode = 'TK002';
    end if;
  elsif tg_table_name = 'ai_chats' then
    if new.task_id is not null and private.task_project(new.task_id) is distinct from new.project_id then
      raise exception 'Task non trovato.' using errcode = 'TK001';
    end if;
  end if;
  return new;
end
$$;

create trigger task_dependencies_links before insert or update on public.task_dependencies
  for each row execute function private.check_task_links();
create trigger task_tags_links before insert or update on public.task_tags
  for each row execute function private.check_task_links();
-- Checked at commit: moving a subtree to another project changes parents and
-- children in one statement.
create constraint trigger tasks_links after insert or update of parent_task_id, project_id on public.tasks
  deferrable initially deferred
  for each row execute function private.check_task_links();
create trigger ai_chats_links before insert or update of task_id, project_id on public.ai_chats
  for each row execute function private.check_task_links();

-- A new AI message makes its chat the most recently updated.
create function private.touch_ai_chat() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  update public.ai_chats set updated_at = now() where id = new.chat_id;
  return new;
end
$$;
create trigger ai_messages_touch_chat after insert on public.ai_messages
  for each row execute function private.touch_ai_chat();

create trigger tasks_touch before update on public.tasks
  for each row execute function private.touch_updated_at();
create trigger account_columns_touch before update on public.account_columns
  for each row execute function private.touch_updated_at();
create trigger task_board_states_touch before update on public.task_board_states
  for each row execute function private.touch_updated_at();
create trigger task_comments_touch before update on public.task_comments
  for each row execute function private.touch_updated_at();
create trigger task_attachments_touch before update on public.task_attachments
  for each row execute function private.touch_updated_at();
create trigger task_approval_states_touch before update on public.task_approval_states
  for each row execute function private.touch_updated_at();
create trigger project_task_approval_policies_touch before update on public.project_task_approval_policies
  for each row execute function private.touch_updated_at();
create trigger task_prereviews_touch before update on public.task_prereviews
  for each row execute function private.touch_updated_at();
create trigger task_executions_touch before update on public.task_executions
  for each row execute function private.touch_updated_at();
create trigger task_git_links_touch before update on public.task_git_links
  for each row execute function private.touch_updated_at();
create trigger ai_chats_touch before update on public.ai_chats
  for each row execute function private.touch_updated_at();

-- Privileges ----------------------------------------------------------------------------

revoke all on public.account_columns, public.tasks, public.task_board_states, public.task_dependencies,
  public.task_assignees, public.task_agent_assignees, public.tags, public.task_tags, public.task_comments,
  public.task_comment_mentions, public.task_attachments, public.task_activity_events,
  public.project_task_approval_policies, public.task_approval_states, public.task_prereviews,
  public.task_executions, public.task_git_links, public.ai_chats, public.ai_messages
  from anon, authenticated;
grant select on public.account_columns, public.tasks, public.task_board_states, public.task_dependencies,
  public.task_assignees, public.task_agent_assignees, public.tags, public.task_tags, public.task_comments,
  public.task_comment_mentions, public.task_attachments, public.task_activity_events,
  public.project_task_approval_policies, public.task_approval_states, public.task_prereviews,
  public.task_executions, public.task_git_links, public.ai_chats, public.ai_messages
  to authenticated;
grant all on public.account_columns, public.tasks, public.task_board_states, public.task_dependencies,
  public.task_assignees, public.task_agent_assignees, public.tags, public.task_tags, public.task_comments,
  public.task_comment_mentions, public.task_attachments, public.task_activity_events,
  public.project_task_approval_policies, public.task_approval_states, public.task_prereviews,
  public.task_executions, public.task_git_links, public.ai_chats, public.ai_messages
  to service_role;

grant delete on public.account_columns to authenticated;
grant delete on public.tasks to authenticated;
grant insert (task_id, account_id, project_id, column_id, sort_order),
  update (column_id, sort_order) on public.task_board_states to authenticated;
grant insert (account_id, name, color), update (name, color), delete on public.tags to authenticated;
grant insert (task_id, status, messages, review, error),
  update (status, messages, review, error) on public.task_prereviews to authenticated;
grant update (status, finished_at) on public.task_executions to authenticated;
grant insert (account_id, project_id, task_id, title, kind), update (title) on public.ai_chats to authenticated;
grant insert (chat_id, role, content, metadata) on public.ai_messages to authenticated;

-- Policies ---------------------------------------------------------------------------------

create policy account_columns_read on public.account_columns for select to authenticated
  using (private.is_account_member(account_id));
create policy account_columns_delete on public.account_columns for delete to authenticated
  using (private.has_account_permission(account_id, 'account.write'));

create policy tasks_read on public.tasks for select to authenticated
  using (private.can_read_project(project_id) and (work_context <> 'personal' or user_id = auth.uid()));
create policy tasks_delete_own_scratch on public.tasks for delete to authenticated
  using (user_id = auth.uid() and classification = 'temporary' and work_context = 'personal'
         and private.can_read_project(project_id));

create policy task_board_states_read on public.task_board_states for select to authenticated
  using (private.can_read_task(task_id));
create policy task_board_states_insert on public.task_board_states for insert to authenticated
  with check (private.can_write_task(task_id));
create policy task_board_states_update on public.task_board_states for update to authenticated
  using (private.can_write_task(task_id)) with check (private.can_write_task(task_id));

create policy task_dependencies_read on public.task_dependencies for select to authenticated
  using (private.can_read_task(task_id));
create policy task_assignees_read on public.task_assignees for select to authenticated
  using (private.can_read_task(task_id));
create policy task_agent_assignees_read on public.task_agent_assignees for select to authenticated
  using (private.can_read_task(task_id));

create policy tags_read on public.tags for select to authenticated
  using (private.is_account_member(account_id));
create policy tags_write on public.tags for all to authenticated
  using (private.has_account_permission(account_id, 'task.write'))
  with check (private.has_account_permission(account_id, 'task.write'));
create policy task_tags_read on public.task_tags for select to authenticated
  using (private.can_read_task(task_id));

create policy task_comments_read on public.task_comments for select to authenticated
  using (private.can_read_task(task_id));
create policy task_comment_mentions_read on public.task_comment_mentions for select to authenticated
  using (private.can_read_task((select task_id from public.task_comments where id = comment_id)));
create policy task_attachments_read on public.task_attachments for select to authenticated
  using (private.can_read_task(task_id));
create policy task_activity_events_read on public.task_activity_events for select to authenticated
  using (private.can_read_task(task_id));

create policy project_task_approval_policies_read on public.project_task_approval_policies for select
  to authenticated using (private.can_read_project(project_id));
create policy task_approval_states_read on public.task_approval_states for select to authenticated
  using (private.can_read_task(task_id));

create policy task_prereviews_read on public.task_prereviews for select to authenticated
  using (private.can_read_task(task_id));
create policy task_prereviews_insert on public.task_prereviews for insert to authenticated
  with check (private.can_write_task(task_id));
create policy task_prereviews_update on public.task_prereviews for update to authenticated
  using (private.can_write_task(task_id)) with check (private.can_write_task(task_id));

create policy task_executions_read on public.task_executions for select to authenticated
  using (private.can_read_task(task_id));
-- Directly, an open execution can only be cancelled.
create policy task_executions_cancel on public.task_executions for update to authenticated
  using (status in ('queued', 'running', 'waiting') and private.can_write_task(task_id))
  with check (status = 'cancelled' and private.can_write_task(task_id));

create policy task_git_links_read on public.task_git_links for select to authenticated
  using (private.can_read_project(project_id));

create policy ai_chats_read on public.ai_chats for select to authenticated
  using (private.can_read_project(project_id) and (task_id is null or private.can_read_task(task_id)));
create policy ai_chats_write on public.ai_chats for insert to authenticated
  with check (created_by = auth.uid() and private.can_read_project(project_id)
              and private.has_account_permission(account_id, 'chat.write'));
create policy ai_chats_rename on public.ai_chats for update to authenticated
  using (private.can_read_project(project_id) and private.has_account_permission(account_id, 'chat.write'));

create policy ai_messages_read on public.ai_messages for select to authenticated
  using (exists (select 1 from public.ai_chats c where c.id = chat_id));
create policy ai_messages_write on public.ai_messages for insert to authenticated
  with check (created_by = auth.uid() and exists (
    select 1 from public.ai_chats c
    where c.id = chat_id and private.has_account_permission(c.account_id, 'chat.write')));

-- Realtime ----------------------------------------------------------------------------------

do $$
declare
  table_name text;
begin
  foreach table_name in array array['account_columns', 'tasks', 'task_board_states', 'task_dependencies',
      'task_assignees', 'task_agent_assignees', 'tags', 'task_tags', 'task_comments', 'task_attachments',
      'task_activity_events', 'project_task_approval_policies', 'task_approval_states', 'task_prereviews',
      'task_executions', 'task_git_links', 'ai_chats', 'ai_messages'] loop
    if not exists (select from pg_publication_tables
                   where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;

revoke execute on all functions in schema private from public;
grant execute on function private.task_project(uuid), private.can_read_task(uuid), private.can_write_task(uuid)
  to authenticated, service_role;
