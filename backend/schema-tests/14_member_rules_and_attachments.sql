-- A member's task rules on the roads around the board procedures (direct
-- board writes, merges, delegated merges), the attachment object names and
-- the attachment bucket's path checks.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

select tests.act_as('alice');
create temporary table ids as
select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select set_project_member_column_permission((select project from ids), tests.uid('bob'), 'completato', false);
select set_project_member_merge_permission((select project from ids), tests.uid('bob'), 'can_merge_primary', false);
select tests.act_as_operator();
select tests.act_as('carol');
create temporary table beta as select create_project('Suo', null, tests.account('Beta')) as project;
grant select on beta to authenticated;
select tests.act_as_operator();

create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.task(p_name text) returns uuid language sql stable as $$ select id from tasks where name = p_name $$;
select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null,
  '{"name": "Primo", "status": "backlog"}')$$, 'bob creates a task');

-- Attachment object names -------------------------------------------------------------------
select is(regexp_replace(private.attachment_path(t, '00000000-0000-0000-0000-000000000001', c.given), '^.*/', ''), c.safe,
          'file name ' || c.given)
from tasks t, (values ('../../etc/passwd', '____etc_passwd'), ('a/b\c', 'a_b_c'), ('a//b', 'a_b'),
                      ('..', '_'), ('.', 'file'), ('café 1.png', 'cafe_1.png'), ('rapporto.v2.pdf', 'rapporto.v2.pdf'))
       as c(given, safe)
where t.name = 'Primo';

-- Direct board writes (the web UI upserts them) -----------------------------------------------------------------------
select tests.refused('bob', $$insert into task_board_states (task_id, account_id, project_id, column_id, sort_order)
    select id, account_id, project_id, 'completato', 0 from tasks where name = 'Primo'
    on conflict (task_id) do update set column_id = excluded.column_id, sort_order = excluded.sort_order$$,
  '42501', 'Non sei autorizzato a spostare i task in questa colonna', 'a direct write into a denied column');
select tests.allowed('bob', $$insert into task_board_states (task_id, account_id, project_id, column_id, sort_order)
    select id, account_id, project_id, 'da_fare', 0 from tasks where name = 'Primo'
    on conflict (task_id) do update set column_id = excluded.column_id, sort_order = excluded.sort_order$$, 'a direct write into an allowed column');
select tests.allowed('bob', $$update task_board_states set sort_order = 3 where task_id = pg_temp.task('Primo')$$,
  'reordering within the column');
select tests.refused('bob', $$update task_board_states set column_id = 'completato' where task_id = pg_temp.task('Primo')$$,
  '42501', 'Non sei autorizzato a spostare i task in questa colonna', 'a direct move into a denied column');
select tests.allowed('alice', $$update task_board_states set column_id = 'completato' where task_id = pg_temp.task('Primo')$$,
  'the owner moves it');

-- Merges into the primary branch ------------------------------------------------------------
select tests.refused('bob', $$select check_project_merge_permission(pg_temp.project(), 'main')$$,
  '42501', 'Non sei autorizzato a fare merge nel branch principale.', 'bob may not merge into main');
select tests.refused('bob', $$select check_project_merge_permission(pg_temp.project(), 'refs/heads/main')$$,
  '42501', 'Non sei autorizzato a fare merge nel branch principale.', '... however it is spelled');
select tests.allowed('bob', $$select check_project_merge_permission(pg_temp.project(), 'release/1.0')$$,
  'bob may merge into another branch');
select tests.allowed('alice', $$select check_project_merge_permission(pg_temp.project(), 'main')$$, 'the owner may');
select tests.refused('bob', $$select record_task_git_merge(tests.account('Alfa'), pg_temp.task('Primo'), 'feature/x', 'main',
    'abc', 'def', null, true)$$,
  '42501', 'Non sei autorizzato a fare merge nel branch principale.', 'bob cannot record a merge into main');
select tests.refused('carol', $$select check_project_merge_permission(pg_temp.project(), 'release/1.0')$$,
  'PJ001', 'Progetto non trovato.', 'someone of another account learns nothing');

-- The attachment bucket ---------------------------------------------------------------------
create function pg_temp.object_insert(p_account uuid, p_project uuid) returns text language sql as $$
  select format($q$insert into storage.objects (bucket_id, name, version) values ('task-attachments', '%s/%s/%s/%s/f.txt', 'v1')$q$,
                p_account, p_project, gen_random_uuid(), gen_random_uuid())
$$;
select tests.allowed('bob', pg_temp.object_insert(tests.account('Alfa'), pg_temp.project()), 'bob stores a file in his project');
select tests.refused(who, q, '42501', 'new row violates row-level security policy for table "objects"', what)
from (values
  ('carol', pg_temp.object_insert(tests.account('Alfa'), pg_temp.project()), 'someone of another account'),
  ('bob', pg_temp.object_insert(tests.account('Beta'), pg_temp.project()), 'a project under another account''s prefix'),
  ('bob', pg_temp.object_insert(tests.account('Alfa'), (select project from beta)), 'another account''s project under his prefix')
) as t(who, q, what);
select is(tests.read_as('carol', $$select count(*)::text from storage.objects where bucket_id = 'task-attachments'$$), '0',
          'someone of another account sees none of them');

select * from finish();
rollback;
