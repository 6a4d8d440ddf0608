-- Projects, tasks and everything hanging on them are confined to the members
-- of the account, and within it to the project's members and the account's
-- project managers.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dave');
select tests.new_account('Alfa', 'alice', 'bob', 'dave');
select tests.new_account('Beta', 'carol');

-- Every table of the family gets one row in a project of Alfa that bob is a
-- member of and dave is not.
create temporary table fixture as
with project as (
  insert into projects (account_id, user_id, name) values (tests.account('Alfa'), tests.uid('alice'), 'Progetto A')
  returning id, account_id
), member as (
  insert into project_members (project_id, user_id, role) select id, tests.uid('bob'), 'member' from project
), task as (
  insert into tasks (account_id, project_id, user_id, task_number, name)
  select account_id, id, tests.uid('bob'), 1, 'Task A' from project returning id, project_id, account_id
)
select task.id as task_id, task.project_id, task.account_id from task;
grant select on fixture to authenticated;

insert into tasks (account_id, project_id, user_id, task_number, name)
select account_id, project_id, tests.uid('bob'), 2, 'Task A2' from fixture;
insert into task_dependencies (task_id, depends_on_task_id)
select f.task_id, t.id from fixture f join tasks t on t.task_number = 2;
insert into task_board_states (task_id, account_id, project_id, column_id) select task_id, account_id, project_id, 'backlog' from fixture;
insert into task_assignees (task_id, user_id) select task_id, tests.uid('bob') from fixture;
insert into agents (account_id, name) values (tests.account('Alfa'), 'Agente A');
insert into task_agent_assignees (task_id, agent_id) select task_id, (select id from agents where name = 'Agente A') from fixture;
insert into tags (account_id, name, color) values (tests.account('Alfa'), 'urgente', '#c05a4e');
insert into task_tags (task_id, tag_id) select task_id, (select id from tags) from fixture;
insert into task_comments (account_id, project_id, task_id, author_user_id, content)
select account_id, project_id, task_id, tests.uid('bob'), 'Ciao' from fixture;
insert into task_comment_mentions (comment_id, user_id) select id, tests.uid('alice') from task_comments;
insert into task_attachments (account_id, project_id, task_id, file_name, content_type, byte_size, storage_path)
select account_id, project_id, task_id, 'a.pdf', 'application/pdf', 10, account_id || '/' || project_id || '/a.pdf' from fixture;
insert into task_activity_events (account_id, project_id, task_id, event_type) select account_id, project_id, task_id, 'created' from fixture;
insert into project_task_approval_policies (project_id, enabled) select project_id, true from fixture;
insert into task_approval_states (task_id, project_id) select task_id, project_id from fixture;
insert into task_prereviews (task_id) select task_id from fixture;
insert into task_executions (task_id, project_id) select task_id, project_id from fixture;
insert into task_git_links (task_id, project_id, branch) select task_id, project_id, 'task-1' from fixture;
insert into ai_chats (account_id, project_id, title) select account_id, project_id, 'Generale' from fixture;
insert into ai_messages (chat_id, role, content) select id, 'user', 'ciao' from ai_chats;
insert into project_messages (project_id, user_id, content) select project_id, tests.uid('bob'), 'Ciao' from fixture;
insert into project_templates (account_id, name) values (tests.account('Alfa'), 'Modello');
insert into project_plans (project_id, version) select project_id, 1 from fixture;
insert into project_plan_phases (plan_id, phase_key) select id, 'p1' from project_plans;
insert into project_plan_tasks (plan_id, task_key, task_id) select id, 't1', (select task_id from fixture) from project_plans;
insert into project_analyses (project_id) select project_id from fixture;
insert into project_analysis_replies (analysis_id, decision_id) select id, 'd1' from project_analyses;
insert into project_document_drafts (project_id, kind) select project_id, 'spec' from fixture;
insert into project_document_revisions (project_id, kind, revision, object_path, document)
select project_id, 'spec', 1, 'x', '# Spec' from fixture;
insert into project_resources (project_id, account_id, storage_path, filename)
select project_id, account_id, 'r/1', 'r.pdf' from fixture;
insert into project_lessons (project_id, account_id, title) select project_id, account_id, 'Lezione' from fixture;
insert into project_learning_runs (account_id, project_id, user_id) select account_id, project_id, tests.uid('bob') from fixture;
insert into project_learning_reviews (account_id, project_id) select account_id, project_id from fixture;
insert into office_autonomy_rules (account_id, user_id, project_id) select account_id, tests.uid('bob'), project_id from fixture;

create temporary table family (name text, query text);
insert into family values
  ('projects', 'select count(*) from projects'),
  ('project_members', 'select count(*) from project_members'),
  ('project_messages', 'select count(*) from project_messages'),
  ('project_plans', 'select count(*) from project_plans'),
  ('project_plan_phases', 'select count(*) from project_plan_phases'),
  ('project_plan_tasks', 'select count(*) from project_plan_tasks'),
  ('project_analyses', 'select count(*) from project_analyses'),
  ('project_analysis_replies', 'select count(*) from project_analysis_replies'),
  ('project_document_drafts', 'select count(*) from project_document_drafts'),
  ('project_document_revisions', 'select count(*) from project_document_revisions'),
  ('project_resources', 'select count(*) from project_resources'),
  ('project_lessons', 'select count(*) from project_lessons'),
  ('project_learning_runs', 'select count(*) from project_learning_runs'),
  ('project_learning_reviews', 'select count(*) from project_learning_reviews'),
  ('tasks', 'select count(*) from tasks'),
  ('task_board_states', 'select count(*) from task_board_states'),
  ('task_dependencies', 'select count(*) from task_dependencies'),
  ('task_assignees', 'select count(*) from task_assignees'),
  ('task_agent_assignees', 'select count(*) from task_agent_assignees'),
  ('task_tags', 'select count(*) from task_tags'),
  ('task_comments', 'select count(*) from task_comments'),
  ('task_comment_mentions', 'select count(*) from task_comment_mentions'),
  ('task_attachments', 'select count(*) from task_attachments'),
  ('task_activity_events', 'select count(*) from task_activity_events'),
  ('project_task_approval_policies', 'select count(*) from project_task_approval_policies'),
  ('task_approval_states', 'select count(*) from task_approval_states'),
  ('task_prereviews', 'select count(*) from task_prereviews'),
  ('task_executions', 'select count(*) from task_executions'),
  ('task_git_links', 'select count(*) from task_git_links'),
  ('ai_chats', 'select count(*) from ai_chats'),
  ('ai_messages', 'select count(*) from ai_messages');

-- carol (another account) and dave (Alfa, not in the project) read nothing;
-- bob (project member) and alice (account owner) read every row.
select is(tests.read_as(who, query), '0', who || ' reads nothing of ' || name)
from family, (values ('carol'), ('dave')) as w(who);
select isnt(tests.read_as(who, query), '0', who || ' reads ' || name)
from family, (values ('alice'), ('bob')) as w(who);
select is(tests.read_as(who, 'select count(*) from ' || t), expected, who || ' and the account-wide ' || t)
from (values ('carol', 'tags', '0'), ('carol', 'project_templates', '0'), ('carol', 'account_columns', '6'),
             ('dave', 'tags', '1'), ('dave', 'project_templates', '1'), ('dave', 'account_columns', '6')) as v(who, t, expected);
select is(tests.read_as('carol', 'select count(*) from office_autonomy_rules'), '0', 'carol reads no autopilot rules of Alfa');
select is(tests.read_as('alice', 'select count(*) from office_autonomy_rules'), '0', 'autopilot rules are their user''s own');

-- Direct writes across the boundary are refused or touch nothing.
select tests.refused('carol', q, code, msg, 'carol cannot ' || what)
from (values
  ('join the project', $$insert into project_members (project_id, user_id) select project_id, auth.uid() from fixture$$,
   '42501', 'permission denied for table project_members'),
  ('create a project', $$insert into projects (account_id, name) values (tests.account('Alfa'), 'Mio')$$,
   '42501', 'permission denied for table projects'),
  ('write a task', $$insert into tasks (account_id, project_id, task_number, name) select account_id, project_id, 9, 'x' from fixture$$,
   '42501', 'permission denied for table tasks'),
  ('place a task', $$insert into task_board_states (task_id, account_id, project_id, column_id) select task_id, account_id, project_id, 'x' from fixture$$,
   '42501', 'new row violates row-level security policy for table "task_board_states"'),
  ('add a tag', $$insert into tags (account_id, name, color) values (tests.account('Alfa'), 'mio', '#000000')$$,
   '42501', 'new row violates row-level security policy for table "tags"'),
  ('open a chat', $$insert into ai_chats (account_id, project_id, title) select account_id, project_id, 'x' from fixture$$,
   '42501', 'new row violates row-level security policy for table "ai_chats"'),
  ('propose a lesson', $$insert into project_lessons (account_id, project_id, title) select account_id, project_id, 'x' from fixture$$,
   '42501', 'new row violates row-level security policy for table "project_lessons"')
) as t(what, q, code, msg);

select tests.refused('bob', $$insert into project_members (project_id, user_id) select project_id, tests.uid('dave') from fixture$$,
  '42501', 'permission denied for table project_members', 'even a project member cannot add members directly');

select tests.allowed('carol', q, 'carol''s write on Alfa runs but matches nothing: ' || what)
from (values
  ('rename the project', $$update projects set name = 'Preso'$$),
  ('move the board state', $$update task_board_states set column_id = 'errore'$$),
  ('delete the tag', $$delete from tags$$),
  ('delete a message', $$delete from project_messages$$),
  ('cancel an execution', $$update task_executions set status = 'cancelled'$$),
  ('delete a column', $$delete from account_columns where account_id = tests.account('Alfa')$$)
) as t(what, q);
select is((select name from projects), 'Progetto A', 'the project keeps its name');
select is((select column_id from task_board_states), 'backlog', 'the board state is unchanged');
select is((select count(*) from tags), 1::bigint, 'the tag is still there');
select is((select status from task_executions), 'queued', 'the execution still runs');
select is((select count(*) from account_columns where account_id = tests.account('Alfa')), 6::bigint, 'Alfa keeps its columns');

-- Rows cannot point across accounts or projects.
select throws_ok($$insert into tasks (account_id, project_id, task_number, name) select tests.account('Beta'), project_id, 7, 'x' from fixture$$,
  'PJ001', 'Il progetto non appartiene a questo account.', 'a task names its project''s account');
select throws_ok($$insert into task_comments (account_id, project_id, task_id, content) select tests.account('Beta'), project_id, task_id, 'x' from fixture$$,
  'TK001', 'Il task non appartiene a questo progetto.', 'a comment names its task''s account');
select throws_ok($$insert into project_members (project_id, user_id) select project_id, tests.uid('carol') from fixture$$,
  'PJ003', 'L''utente non fa parte dell''account del progetto.', 'a project member is a member of the account');

-- A personal scratch task, and what hangs on it, is its user's alone.
insert into tasks (account_id, project_id, user_id, task_number, name, classification, work_context)
select account_id, project_id, tests.uid('bob'), 3, 'Appunti', 'temporary', 'personal' from fixture;
insert into task_comments (account_id, project_id, task_id, author_user_id, content)
select account_id, project_id, (select id from tasks where name = 'Appunti'), tests.uid('bob'), 'nota' from fixture;
insert into task_board_states (task_id, account_id, project_id, column_id)
select (select id from tasks where name = 'Appunti'), account_id, project_id, 'backlog' from fixture;
select is(tests.read_as(who, q), expected, who || ' and bob''s scratch task: ' || what)
from (values
  ('alice', 'task', $$select count(*) from tasks where name = 'Appunti'$$, '0'),
  ('alice', 'comment', $$select count(*) from task_comments where content = 'nota'$$, '0'),
  ('alice', 'board state', $$select count(*) from task_board_states$$, '1'),
  ('bob', 'task', $$select count(*) from tasks where name = 'Appunti'$$, '1'),
  ('bob', 'comment', $$select count(*) from task_comments where content = 'nota'$$, '1'),
  ('bob', 'board state', $$select count(*) from task_board_states$$, '2')
) as t(who, what, q, expected);

-- Storage: the project part of a path decides, not only the account part.
insert into storage.objects (bucket_id, name, owner, version)
select 'task-attachments', account_id || '/' || project_id || '/' || task_id || '/f/a.pdf', tests.uid('bob'), 'v1' from fixture;
insert into storage.objects (bucket_id, name, owner, version)
select 'project-logos', project_id || '/logo.png', tests.uid('alice'), 'v1' from fixture;
select is(tests.read_as(who, $$select count(*) from storage.objects where bucket_id in ('task-attachments', 'project-logos')$$), expected,
          who || ' reads the project''s files: ' || expected)
from (values ('bob', '2'), ('alice', '2'), ('dave', '0'), ('carol', '0')) as v(who, expected);
select tests.refused(who, q, '42501', 'new row violates row-level security policy for table "objects"', who || ' cannot upload ' || what)
from (values
  ('dave', 'an attachment to a project he is not in',
   $$insert into storage.objects (bucket_id, name, version) select 'task-attachments', account_id || '/' || project_id || '/x/y/b.pdf', 'v1' from fixture$$),
  ('carol', 'a document into another account''s project',
   $$insert into storage.objects (bucket_id, name, version) select 'project-documents', account_id || '/' || project_id || '/spec/r.md', 'v1' from fixture$$),
  ('bob', 'a file under a project of another account''s path',
   $$insert into storage.objects (bucket_id, name, version) select 'project-resources', tests.account('Beta') || '/' || project_id || '/r/c.pdf', 'v1' from fixture$$),
  ('bob', 'a logo of a project he does not manage',
   $$insert into storage.objects (bucket_id, name, version) select 'project-logos', project_id || '/mio.png', 'v1' from fixture$$)
) as t(who, what, q);
select tests.allowed('bob', $$insert into storage.objects (bucket_id, name, version) select 'project-resources', account_id || '/' || project_id || '/r/c.pdf', 'v1' from fixture$$,
  'bob uploads a resource of his project');
select is(tests.read_as('dave', $$with gone as (delete from storage.objects where bucket_id = 'task-attachments' returning 1) select count(*) from gone$$),
          '0', 'dave deletes none of the project''s files');

-- Leaving the account ends the project membership.
delete from account_members where user_id = tests.uid('bob');
select is((select count(*) from project_members), 0::bigint, 'bob''s project membership went with his account membership');

select * from finish();
rollback;
