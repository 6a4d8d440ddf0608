-- Ties the task and project tables to the agent tables, keeps the autonomy
-- record of a task in step with the task, and streams the agent tables'
-- changes.

-- Columns of earlier tables that name an agent or a runner get their
-- foreign keys here, now that agents and runners exist. Rows written before
-- naming nothing that exists are cleared first (no agent existed to name).
delete from public.task_agent_assignees x where not exists (select 1 from public.agents a where a.id = x.agent_id);
update public.office_autonomy_rules x set tester_agent_id = null
  where tester_agent_id is not null and not exists (select 1 from public.agents a where a.id = x.tester_agent_id);
update public.project_learning_runs x set agent_id = null
  where agent_id is not null and not exists (select 1 from public.agents a where a.id = x.agent_id);
update public.task_comments x set author_agent_id = null
  where author_agent_id is not null and not exists (select 1 from public.agents a where a.id = x.author_agent_id);
update public.tasks x set desktop_runner_id = null
  where desktop_runner_id is not null and not exists (select 1 from public.desktop_runners r where r.id = x.desktop_runner_id);

alter table public.task_agent_assignees add constraint task_agent_assignees_agent_fkey
  foreign key (agent_id) references public.agents (id) on delete cascade;
alter table public.office_autonomy_rules add constraint office_autonomy_rules_tester_agent_fkey
  foreign key (tester_agent_id) references public.agents (id) on delete set null;
alter table public.project_learning_runs add constraint project_learning_runs_agent_fkey
  foreign key (agent_id) references public.agents (id) on delete set null;
alter table public.task_comments add constraint task_comments_author_agent_fkey
  foreign key (author_agent_id) references public.agents (id) on delete set null;
alter table public.tasks add constraint tasks_desktop_runner_fkey
  foreign key (desktop_runner_id) references public.desktop_runners (id) on delete set null;

-- An agent assigned to a task belongs to the task's account.
create function private.check_task_agent_account() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if not exists (
    select 1 from public.tasks t join public.agents a on a.account_id = t.account_id
    where t.id = new.task_id and a.id = new.agent_id
  ) then
    raise exception using message = 'L''agente non fa parte dell''account del task.', errcode = 'AG007';
  end if;
  return new;
end
$$;

create trigger task_agent_assignees_check_account before insert or update on public.task_agent_assignees
  for each row execute function private.check_task_agent_account();

-- The autonomy record follows its task: into another project, and to a new
-- revision whenever what a preparation or a review looked at changes.
create function private.follow_task_in_autonomy() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  update public.office_task_reviews r set
    project_id = new.project_id,
    account_id = new.account_id,
    preparation_revision = r.preparation_revision
      + case when (new.name, new.description, new.review_checklist)
                  is distinct from (old.name, old.description, old.review_checklist) then 1 else 0 end,
    revision = r.revision
      + case when (new.description, new.review_checklist, new.git_head_commit)
                  is distinct from (old.description, old.review_checklist, old.git_head_commit) then 1 else 0 end
  where r.task_id = new.id;
  return null;
end
$$;

create trigger tasks_follow_in_autonomy
  after update of project_id, name, description, review_checklist, git_head_commit on public.tasks
  for each row execute function private.follow_task_in_autonomy();

revoke execute on all functions in schema private from public;

-- Realtime: the runner, request and persona tables the web UI subscribes to.
do $$
declare
  table_name text;
begin
  foreach table_name in array array[
    'desktop_runners', 'desktop_queue_runs', 'agent_run_requests', 'desktop_merge_requests',
    'desktop_push_requests', 'desktop_tree_requests', 'office_brain_alerts', 'office_brain_missions',
    'office_brain_requests', 'office_brain_messages', 'task_agent_assignees'] loop
    if to_regclass('public.' || table_name) is not null and not exists (
      select from pg_publication_tables
      where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = table_name
    ) then
      execute format('alter publication supabase_realtime add table public.%I', table_name);
    end if;
  end loop;
end
$$;
