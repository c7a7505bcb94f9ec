@echo off
rem The Start menu's console of natspline: the program's folder first on the PATH, the working
rem folder the user's Documents\natspline, which holds the sample nodes.dat.
set "PATH=%~dp0;%PATH%"
natspline --version
echo.
echo   natspline                          the dialogue
echo   natspline nodes.dat results.txt    the sample's report in results.txt
echo   natspline --help                   the command line
echo.
