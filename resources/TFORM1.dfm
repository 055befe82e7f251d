object Form1: TForm1
  Left = 232
  Top = 100
  BorderStyle = bsToolWindow
  Caption = 'Velmora'
  ClientHeight = 117
  ClientWidth = 123
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  FormStyle = fsStayOnTop
  Position = poDesktopCenter
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 123
    Height = 117
    Align = alClient
  end
  object PaintBox1: TPaintBox
    Left = 0
    Top = 0
    Width = 123
    Height = 117
    Align = alClient
    Color = clActiveBorder
    ParentColor = False
    OnPaint = PaintBox1Paint
  end
  object PaintBox2: TPaintBox
    Left = 0
    Top = 0
    Width = 123
    Height = 117
    Align = alClient
    Color = clActiveBorder
    ParentColor = False
    OnPaint = PaintBox2Paint
  end
  object Timer1: TTimer
    Enabled = False
    OnTimer = Timer1Timer
  end
  object PopupMenu1: TPopupMenu
    object HandleColor: TMenuItem
      Caption = '指针颜色'
      OnClick = HandleColorClick
    end
    object Back: TMenuItem
      Caption = '时针背景'
      OnClick = BackClick
    end
    object N1: TMenuItem
      Caption = '关'#12288#12288'于'
      OnClick = N1Click
    end
    object open1: TMenuItem
      Caption = '显'#12288#12288'示'
      OnClick = open1Click
    end
    object exit1: TMenuItem
      Caption = '退'#12288#12288'出'
      OnClick = exit1Click
    end
  end
  object OpenPictureDialog1: TOpenPictureDialog
  end
  object ColorDialog1: TColorDialog
  end
end
